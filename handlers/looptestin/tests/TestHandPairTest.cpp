// A TESTI and a TESTO handler end to end: what the input handler's generators write reaches the
// output handler through the (fake) Kernel's data links and shows in its log, record by record
// and field by field.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

// The handlers' links retry every 10 s.
constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;
constexpr std::int32_t kTestInputType = 0x20546071;
constexpr std::int32_t kTestOutputType = 0x04A02862;

TEST(TestHandPair, TestInputUpdatesAppearInTheTestOutputsLog) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    for (const char* name : {"In", "Out"}) plexaro::testing::SetHandlerLogLevel(name, 5);
    btl::BTLRegistryKey outKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("Out"), true,
                               true);
    outKey.WriteDWORD(1, "LogProto");

    plexaro::testing::FakeRecordSet prices{"PRICES", {}, {"R1"}};
    prices.sources = {{"S1", "In", "PRICES"}};
    prices.mappedFields = {{"BID", "S1", "BID"}};
    prices.mappings = {{"R1", "S1", "R1"}};
    server.SetHandlers({FakeHandler{"In", 1, kTestInputType, {{"PRICES", {"BID"}, {"R1"}}}},
                        FakeHandler{"Out", 2, kTestOutputType, {prices}}});
    FakeKernelDataLinks kernel({1, 2});

    auto in = std::make_unique<HandlerProcess>("TESTIHand", 1, "In");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
    auto out = std::make_unique<HandlerProcess>("TESTOHand", 2, "Out");
    ASSERT_TRUE(server.WaitForSubscriptions(2, kSoon)) << out->Log();

    // The generators write a field once it has a width and is known not to be calculated. The
    // server hands each subscriber its own part: only the input handler has the field.
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "In");
        xact.BeginEdit(nvlcfg::RecordSet, "PRICES");
        xact.BeginEdit(nvlcfg::Field, "BID");
        xact.EditProperty(nvlcfg::CField::Length, std::int32_t{10});
        xact.EditProperty(nvlcfg::CField::Calculated, false);
        xact.EndEdit(nvlcfg::Field);
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });

    // Every 100 ms a new value; the output logs each one it is handed.
    ASSERT_TRUE(
        out->WaitForLog("Update for Record Set [PRICES], Record [R1]:\r\n  BID = [", kReconnect, 3))
        << out->Log() << in->Log();
    EXPECT_EQ(0u, out->CountInLog("Failed to generate")) << out->Log();
    // The input handler writes layer 1 only and logs none of it.
    EXPECT_EQ(0u, in->CountInLog("for Record Set [PRICES]")) << in->Log();

    for (auto* handler : {in.get(), out.get()}) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
    }
}

}  // namespace
