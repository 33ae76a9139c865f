// A handler's Kernel data link: once up, the handler tells the other handlers it is ready and
// answers their broadcasts, drops data from a peer whose image has not arrived, and accepts it
// once the image has come.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/HandlerDataCodec.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;

// Another handler on the Kernel's data links, scripted by the test.
struct Peer : nvldata::IHandlerDataSink {
    explicit Peer(std::int32_t id)
        : io(nvldata::testing::ConnectLx(nvlconst::GetKernelHandlerDataAddress(id), 5000)),
          codec(io.get(), this) {}
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override {}
    void OnHandlerReady(std::int32_t sender, bool response) override {
        ready.push_back(std::to_string(sender) + (response ? " response" : " broadcast"));
    }
    void OnSend(std::int32_t, nvldata::CDataXactInfo::EXactType type, const nvldata::CDataXact&,
                std::uint32_t) override {
        if (type == nvldata::CDataXactInfo::type_DataImage) ++images;
    }
    std::size_t Responses(const std::string& from = "7") const {
        return static_cast<std::size_t>(std::count(ready.begin(), ready.end(), from + " response"));
    }
    bool PumpUntil(const std::function<bool()>& done) {
        return nvlcfg::testing::PumpUntil(*io, done, 20000);
    }
    std::unique_ptr<btl::IBTLIpcIO> io;
    nvldata::CHandlerDataCodec codec;
    std::vector<std::string> ready;
    int images = 0;
};

TEST(HandlerDataLink, HandshakeAndUpdatesBeforeTheImageAreDropped) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::SetHandlerLogLevel("Out1", 5);
    server.SetHandlers({FakeHandler{"Out1", 7, 2, {}}});
    FakeKernelDataLinks kernel({7, 9});

    HandlerProcess handler("PrintOutHand", 7, "Out1");
    ASSERT_TRUE(kernel.WaitForLinkedCount(1, kSoon)) << handler.Log();
    Peer peer(9);
    ASSERT_TRUE(peer.io);
    // The handler's own broadcast may or may not reach the peer, depending on which linked
    // first; the peer's broadcast is answered in either case.
    peer.codec.HandlerReady(-1, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.Responses() == 1; })) << handler.Log();

    nvldata::CDataXact xact;
    xact.BeginEdit(nvldata::CDataXact::ent_Handler, "In9");
    xact.EndEdit(nvldata::CDataXact::ent_Handler);
    const std::int32_t to[] = {7};
    peer.codec.Send({to, 1}, nvldata::CDataXactInfo::type_DataUpdate, xact, 0);
    EXPECT_TRUE(
        handler.WaitForLog("Ignoring transaction of type [type_DataUpdate] from handler "
                           "ID [9] - awaiting DataImage",
                           kSoon))
        << handler.Log();
    peer.codec.Send({to, 1}, nvldata::CDataXactInfo::type_DataImage, xact, 0);
    peer.codec.Send({to, 1}, nvldata::CDataXactInfo::type_DataResync, xact, 0);
    // The handshake repeats on every broadcast; the data sent meanwhile was accepted.
    peer.codec.HandlerReady(-1, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.Responses() == 2; })) << handler.Log();
    EXPECT_EQ(handler.Log().find("[type_DataResync]"), std::string::npos) << handler.Log();
}

// Two handlers that link together send their "ready" broadcasts across each other, so each
// hears the other's broadcast and then its answer to its own. The peer takes one image for
// that, not a second one that would repeat every record it has already taken in.
TEST(HandlerDataLink, CrossedReadyMessagesBringOneImage) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR"}};
    quotes.sources = {{"S1", "In", "Prices"}};
    quotes.mappedFields = {{"BID", "S1", "BID"}};
    quotes.mappings = {{"EUR", "S1", "EUR="}};
    server.SetHandlers({FakeHandler{"In", 1, 1, {{"Prices", {"BID"}, {"EUR="}}}},
                        FakeHandler{"Out", 2, 2, {quotes}}});
    FakeKernelDataLinks kernel({1, 2});

    // The peer plays the output handler and links first, so it hears the handler's broadcast.
    Peer peer(2);
    ASSERT_TRUE(peer.io);
    ASSERT_TRUE(kernel.WaitForLinkedCount(1, kSoon));
    HandlerProcess handler("ScriptInHand", 1, "In");
    ASSERT_TRUE(peer.PumpUntil([&] {
        return std::count(peer.ready.begin(), peer.ready.end(), "1 broadcast") == 1;
    })) << handler.Log();
    // Its own broadcast went out before the handler's arrived; it answers that one too.
    peer.codec.HandlerReady(-1, false);
    peer.codec.HandlerReady(1, true);
    // A later broadcast (the peer linking again) brings a second image; by its answer every
    // image sent for the crossed pair has arrived.
    peer.codec.HandlerReady(-1, false);
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.Responses("1") == 2 && peer.images >= 2; }))
        << handler.Log();
    EXPECT_EQ(peer.images, 2) << handler.Log();
}

}  // namespace
