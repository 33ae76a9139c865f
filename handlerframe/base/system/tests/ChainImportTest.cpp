// Chain import through real processes: a chain file written into the input handler's watched
// folder becomes records of the record set that imports it, whose values reach the output
// handler that maps them.

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/ChainDirImportProps.h>
#include <XmlConfigStore/ChainFileImportProps.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
namespace fs = std::filesystem;

constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;

TEST(ChainImport, AChainFileInTheWatchedFolderCreatesRecordsWhoseValuesReachTheOutput) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    for (const char* name : {"In", "Out"}) plexaro::testing::SetHandlerLogLevel(name, 5);
    const fs::path folder = installation.Path("chains");
    fs::create_directories(folder);

    plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"Q1", "Q2"}};
    quotes.sources = {{"S1", "In", "List"}};
    quotes.mappedFields = {{"BID", "S1", "REC_ID_1"}};
    quotes.mappings = {{"Q1", "S1", "R1"}, {"Q2", "S1", "R2"}};
    server.SetHandlers({FakeHandler{"In", 1, 1, {{"List", {"REC_ID_1"}, {}}}},
                        FakeHandler{"Out", 2, 2, {quotes}}});
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        CChainDirImportProps dir;
        dir.SetConfig(CChainDirImportProps::Config{true, folder.string()});
        CChainFileImportProps file;
        CChainFileImportProps::Config settings;
        settings.enabled = true;
        settings.file = "list.csv";
        settings.pollPeriod = 1;
        settings.namesColumn = 2;
        file.SetConfig(settings);
        xact.BeginEdit(nvlcfg::Handler, "In");
        xact.EditProperty(nvlcfg::CHandler::ChainImport, dir.toXML());
        xact.BeginEdit(nvlcfg::RecordSet, "List");
        xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, true);
        xact.EditProperty(nvlcfg::CRecordSet::ChainFileImport, file.toXML());
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });

    FakeKernelDataLinks kernel({1, 2});
    HandlerProcess in("ScriptInHand", 1, "In");
    HandlerProcess out("PrintOutHand", 2, "Out");
    ASSERT_TRUE(server.WaitForSubscriptions(2, kSoon)) << in.Log();
    {
        std::ofstream csv(folder / "list.csv.tmp");
        csv << "v1,R1\nv2,R2\n";
    }
    fs::rename(folder / "list.csv.tmp", folder / "list.csv");
    EXPECT_TRUE(out.WaitForLog("Printed Quotes Q1 BID = [v1]", kReconnect)) << in.Log() << out.Log();
    EXPECT_TRUE(out.WaitForLog("Printed Quotes Q2 BID = [v2]", kSoon)) << out.Log();
    for (HandlerProcess* handler : {&in, &out}) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
    }
}

}  // namespace
