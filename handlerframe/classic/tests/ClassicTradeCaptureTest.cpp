// The classic handler hands out the trade-capture sink that the framework loaded from its
// configuration, and none once the configuration turns trade capture off.

#include "ClassicTestHandler.h"

#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/TradeCaptureProps.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using classictest::Configure;
using classictest::CRecordingHandler;

void SetTradeCapture(nvlhand::CHandlerBase& handler, bool enabled, const std::string& library) {
    CTradeCaptureProps props;
    CTradeCaptureProps::Config config;
    config.enabled = enabled;
    config.implementation = library;
    config.sinkConfig = "classic";
    props.SetConfig(config);
    const std::string xml = props.toXML();
    Configure(handler, [&](nvlcfg::CHandler& node) {
        node.Properties().SetPropertyString(nvlcfg::CHandler::TradeCapture, xml, true);
    });
}

TEST(ClassicTradeCapture, GivesTheSinkTheFrameworkLoaded) {
    plexaro::testing::TempInstallation installation;
    CRecordingHandler handler(nvlclassic::HXBG_INPUT);
    handler.Real().GetHandlerStatusManager().InitialiseHandlerItem(7, 1, 0, false);
    Configure(handler.Real(), [](nvlcfg::CHandler&) {});
    EXPECT_EQ(nullptr, handler.GetTradeCaptureSink());

    // The test sink lies beside this test program, one of the program folders.
    SetTradeCapture(handler.Real(), true, "libTestTradeCapture.so");
    ASSERT_NE(nullptr, handler.Real().GetTradeCaptureSink());
    EXPECT_EQ(handler.Real().GetTradeCaptureSink(), handler.GetTradeCaptureSink());

    SetTradeCapture(handler.Real(), false, "libTestTradeCapture.so");
    EXPECT_EQ(nullptr, handler.GetTradeCaptureSink());

    // A library that cannot be loaded leaves the handler without a sink.
    SetTradeCapture(handler.Real(), true, "NoSuchSink.so");
    EXPECT_EQ(nullptr, handler.GetTradeCaptureSink());
}

}  // namespace
