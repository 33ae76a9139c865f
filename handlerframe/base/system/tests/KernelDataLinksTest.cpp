// The fake Kernel's data links, spoken to by real handler data codecs over local channels: a
// HandlerReady broadcast reaches every other handler, a transaction reaches exactly its
// recipients with its sender's ID, and a closed link is reported to the others.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/HandlerDataCodec.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::TempInstallation;

struct Peer : nvldata::IHandlerDataSink {
    explicit Peer(std::int32_t id)
        : io(nvldata::testing::ConnectLx(nvlconst::GetKernelHandlerDataAddress(id), 5000)),
          codec(io.get(), this) {}
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t sender) override {
        heard.push_back("gone " + std::to_string(sender));
    }
    void OnClosed() override {}
    void OnHandlerReady(std::int32_t sender, bool response) override {
        heard.push_back("ready " + std::to_string(sender) + (response ? " response" : ""));
    }
    void OnSend(std::int32_t sender, nvldata::CDataXactInfo::EXactType type,
                const nvldata::CDataXact& xact, std::uint32_t startTime) override {
        heard.push_back("send " + std::to_string(sender) + " type " + std::to_string(type) +
                        " ops " + std::to_string(xact.GetOpsCount()) + " start " +
                        std::to_string(startTime));
    }
    std::unique_ptr<btl::IBTLIpcIO> io;
    nvldata::CHandlerDataCodec codec;
    std::vector<std::string> heard;
};

TEST(KernelDataLinks, RoutesByRecipientsBroadcastsReadyAndReportsClosedLinks) {
    TempInstallation installation;
    FakeKernelDataLinks kernel({1, 2, 3});
    auto one = std::make_unique<Peer>(1);
    Peer two(2), three(3);
    ASSERT_TRUE(one->io && two.io && three.io);
    ASSERT_TRUE(kernel.WaitForLinkedCount(3, 10s));
    const std::vector<btl::IBTLIpcIO*> all = {one->io.get(), two.io.get(), three.io.get()};

    one->codec.HandlerReady(-1, false);
    ASSERT_TRUE(nvlcfg::testing::PumpAllUntil(
        all, [&] { return two.heard.size() == 1 && three.heard.size() == 1; }, 10000));
    EXPECT_EQ(two.heard.back(), "ready 1");
    EXPECT_EQ(three.heard.back(), "ready 1");
    two.codec.HandlerReady(1, true);
    ASSERT_TRUE(nvlcfg::testing::PumpAllUntil(
        all, [&] { return one->heard.size() == 1; }, 10000));
    EXPECT_EQ(one->heard.back(), "ready 2 response");

    nvldata::CDataXact xact;
    const nvldata::CValue price("1.5", nvldata::CValue::orh_ASCII);
    xact.BeginEdit(nvldata::CDataXact::ent_Handler, "H");
    xact.BeginEdit(nvldata::CDataXact::ent_RecordSet, 4);
    xact.BeginEdit(nvldata::CDataXact::ent_Record, "R");
    xact.UpdateField(3, 0, price);
    xact.EndEdit(nvldata::CDataXact::ent_Record);
    xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
    xact.EndEdit(nvldata::CDataXact::ent_Handler);
    const std::int32_t toThree[] = {3};
    one->codec.Send({toThree, 1}, nvldata::CDataXactInfo::type_DataUpdate, xact, 77);
    ASSERT_TRUE(nvlcfg::testing::PumpAllUntil(
        all, [&] { return three.heard.size() == 2; }, 10000));
    EXPECT_EQ(three.heard.back(), "send 1 type 5 ops 7 start 77");
    EXPECT_EQ(two.heard.size(), 1u);

    one.reset();
    const std::vector<btl::IBTLIpcIO*> rest = {two.io.get(), three.io.get()};
    ASSERT_TRUE(nvlcfg::testing::PumpAllUntil(
        rest, [&] { return two.heard.size() == 2 && three.heard.size() == 3; }, 10000));
    EXPECT_EQ(two.heard.back(), "gone 1");
    EXPECT_EQ(three.heard.back(), "gone 1");
    EXPECT_TRUE(kernel.WaitForLinkedCount(2, 10s));
}

}  // namespace
