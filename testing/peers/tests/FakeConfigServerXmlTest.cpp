// The fake Configuration Server fed with configuration file text: a handler program started
// against it receives the image of its handler as the file describes it.

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;

const std::string kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plxconfig version=\"1\">\n<handlers>\n"
    "<handler name=\"Out1\" class=\"PrintOut\" version=\"1\"><recordsets>\n"
    "<recordset name=\"Prices\" dynamic=\"false\" pagebased=\"false\" version=\"1\">"
    "<fields><field name=\"BID\" length=\"10\"/><field name=\"ASK\" length=\"10\"/></fields>"
    "<records><record name=\"EUR=\"/><record name=\"GBP=\"/></records></recordset>\n"
    "</recordsets></handler>\n"
    "<handler name=\"In1\" class=\"ScriptIn\" version=\"1\"/>\n"
    "</handlers></plxconfig>";

TEST(FakeConfigServerXml, ReadsTheFileTextAndGivesTheRunTimeValues) {
    plexaro::testing::TempInstallation installation;
    FakeConfigServer server;
    server.SetConfigXml(kConfig, {{"Out1", 7, 2}, {"In1", 3, 1}});
    server.InspectConfig([](const nvlcfg::CConfig& config) {
        const nvlcfg::CHandler* out = config.Handlers().FindByName("Out1");
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(7, out->Properties().GetPropertyLong(nvlcfg::CHandler::rt_HandId));
        EXPECT_EQ(2, out->Properties().GetPropertyLong(nvlcfg::CHandler::rt_Type));
        EXPECT_EQ("PrintOut", out->Properties().GetPropertyString(nvlcfg::CHandler::Class));
        const nvlcfg::CRecordSet* prices = out->RecordSets().FindByName("Prices");
        ASSERT_NE(nullptr, prices);
        EXPECT_NE(nullptr, prices->Records().FindByName("GBP="));
        EXPECT_NE(nullptr, config.Handlers().FindByName("In1"));
    });
    // Unreadable text changes nothing.
    EXPECT_THROW(server.SetConfigXml("<plxconfig", {}), std::runtime_error);
    server.InspectConfig([](const nvlcfg::CConfig& config) {
        EXPECT_NE(nullptr, config.Handlers().FindByName("Out1"));
    });
}

TEST(FakeConfigServerXml, HandlerProgramTakesItsImageFromTheFileText) {
    plexaro::testing::TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetHandlerLogLevel("Out1", 5);
    plexaro::testing::SetConfigServerAddress(server.Address());
    server.SetConfigXml(kConfig, {{"Out1", 7, 2}});
    plexaro::testing::HandlerProcess handler("PrintOutHand", 7, "Out1");
    ASSERT_TRUE(handler.WaitForLog("Handler ID [7] confirmed.", 20s)) << handler.Log();
    EXPECT_EQ(1u, handler.CountInLog("Processed initial configuration image from Config Server."));
    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(20s));
}

}  // namespace
