// Trade-capture sink loading in a running handler: the configured test library is loaded
// (found by its configured name in the program folders), initialised with its settings and
// ticked, and released when the configuration turns it off; a library that does not exist or
// lies outside the program folders gives an error line and the handler keeps running.

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/TradeCaptureProps.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace plexaro::testing;
namespace fs = std::filesystem;

constexpr auto kSoon = 20s;

void PublishTradeCapture(FakeConfigServer& server, bool enabled, const std::string& library,
                         const std::string& settings) {
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        CTradeCaptureProps props;
        CTradeCaptureProps::Config config;
        config.enabled = enabled;
        config.implementation = library;
        config.sinkConfig = settings;
        props.SetConfig(config);
        xact.BeginEdit(nvlcfg::Handler, "Capture");
        xact.EditProperty(nvlcfg::CHandler::TradeCapture, props.toXML());
        xact.EndEdit(nvlcfg::Handler);
    });
}

TEST(TradeCaptureSink, LoadedTickedAndReleasedWithTheConfiguration) {
    TempInstallation installation;
    FakeConfigServer server;
    server.SetHandlers({FakeHandler{"Capture", 1, 2, {}}});
    PublishTradeCapture(server, true, "TestTradeCapture.dll", "alpha");
    SetConfigServerAddress(server.Address());
    HandlerProcess handler("FailoverHand", 1, "Capture");

    ASSERT_TRUE(handler.WaitForLog("TestTradeCapture initialised with [alpha]", kSoon))
        << handler.Log();
    ASSERT_TRUE(handler.WaitForLog("TestTradeCapture status item added", kSoon));
    ASSERT_TRUE(handler.WaitForLog("TestTradeCapture ticked", kSoon)) << handler.Log();

    // A new setting releases the old sink before the library loads again.
    PublishTradeCapture(server, true, "TestTradeCapture.dll", "beta");
    ASSERT_TRUE(handler.WaitForLog("TestTradeCapture initialised with [beta]", kSoon))
        << handler.Log();
    EXPECT_EQ(1u, handler.CountInLog("TestTradeCapture released"));

    PublishTradeCapture(server, false, "TestTradeCapture.dll", "beta");
    ASSERT_TRUE(handler.WaitForLog("TestTradeCapture released", kSoon, 2)) << handler.Log();

    // Outside the program folders: refused, although the file exists.
    const fs::path outside = installation.Path("elsewhere/libTestTradeCapture.so");
    fs::create_directories(outside.parent_path());
    fs::copy_file(BinDir() / "libTestTradeCapture.so", outside);
    for (const std::string& library : {std::string("NoSuchSink.so"), outside.string()}) {
        PublishTradeCapture(server, true, library, "gamma");
        ASSERT_TRUE(handler.WaitForLog("Failed to load TradeCaptureSink [" + library + "]", kSoon))
            << handler.Log();
    }
    EXPECT_EQ(0u, handler.CountInLog("initialised with [gamma]"));

    // Still running: a good setting loads again, and the handler stops cleanly.
    PublishTradeCapture(server, true, "libTestTradeCapture.so", "delta");
    ASSERT_TRUE(handler.WaitForLog("TestTradeCapture initialised with [delta]", kSoon))
        << handler.Log();
    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(kSoon).value_or(-1)) << handler.Log();
    EXPECT_TRUE(handler.WaitForLog("TestTradeCapture released", kSoon, 3));
}

}  // namespace
