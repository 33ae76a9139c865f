// Input persistence through real processes: an input handler whose configuration turns
// persistence on keeps what it received in its files, so that after being killed it sends the
// restored values in its next image; turning persistence off while running removes the files.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/PersistDataProps.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
namespace fs = std::filesystem;

constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;

std::string PersistDataXml(bool enabled) {
    CPersistDataProps props;
    props.SetConfig(CPersistDataProps::Config{enabled});
    return props.toXML();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class InputPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        plexaro::testing::SetConfigServerAddress(server.Address());
        for (const char* name : {"In", "Out"}) plexaro::testing::SetHandlerLogLevel(name, 5);
        plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR"}};
        quotes.sources = {{"S1", "In", "Prices"}};
        quotes.mappedFields = {{"BID", "S1", "BID"}};
        quotes.mappings = {{"EUR", "S1", "EUR="}};
        server.SetHandlers({FakeHandler{"In", 1, 1, {{"Prices", {"BID"}, {"EUR="}}}},
                            FakeHandler{"Out", 2, 2, {quotes}}});
        // A persisted field needs a length: its column in the file.
        server.Publish([](nvlcfg::CConfigXact& xact) {
            xact.BeginEdit(nvlcfg::Handler, "In");
            xact.BeginEdit(nvlcfg::RecordSet, "Prices");
            xact.BeginEdit(nvlcfg::Field, "BID");
            xact.EditProperty(nvlcfg::CField::Length, std::int32_t{16});
            xact.EndEdit(nvlcfg::Field);
            xact.EndEdit(nvlcfg::RecordSet);
            xact.EndEdit(nvlcfg::Handler);
        });
        SetPersistence(true);
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
    }
    void TearDown() override { unsetenv("PLEXARO_TEST_FEED"); }

    void SetPersistence(bool enabled) {
        server.Publish([enabled](nvlcfg::CConfigXact& xact) {
            xact.BeginEdit(nvlcfg::Handler, "In");
            xact.EditProperty(nvlcfg::CHandler::PersistData, PersistDataXml(enabled));
            xact.EndEdit(nvlcfg::Handler);
        });
    }
    std::unique_ptr<HandlerProcess> Start(const char* program, std::int32_t id, const char* name) {
        return std::make_unique<HandlerProcess>(program, id, name);
    }
    void Stop(std::unique_ptr<HandlerProcess>& handler) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
        handler.reset();
    }
    fs::path PersistFile() const {
        return fs::path(nvlconst::GetFileLocationCache()) / "In" / "Prices.nvlpersist";
    }

    TempInstallation installation;
    FakeConfigServer server;
    fs::path feed = installation.Path("in.feed");
};

TEST_F(InputPersistence, AKilledInputHandlerSendsItsRestoredValuesAfterRestart) {
    FakeKernelDataLinks kernel({1, 2});
    auto in = Start("ScriptInHand", 1, "In");
    auto out = Start("PrintOutHand", 2, "Out");
    DropFile(feed, {"Prices EUR= BID 4.25"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [4.25]", kReconnect)) << out->Log();
    ASSERT_TRUE(fs::exists(PersistFile())) << in->Log();
    // Let the checksum time slice pass so that the row is complete on disk.
    std::this_thread::sleep_for(1s);
    in->Signal(SIGKILL);
    in->Wait(kSoon);
    in.reset();
    Stop(out);

    // The new output handler learns the value only from the restarted input handler's image
    // (a restarted handler appends to the log file of its name).
    in = Start("ScriptInHand", 1, "In");
    out = Start("PrintOutHand", 2, "Out");
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [4.25]", kReconnect, 2))
        << in->Log() << out->Log();
    EXPECT_EQ(0u, in->CountInLog("Checksum error")) << in->Log();

    Stop(in);
    Stop(out);
}

TEST_F(InputPersistence, TurnedOffWhileRunningItsFilesGoAndTurnedOnAgainNewOnesBegin) {
    FakeKernelDataLinks kernel({1, 2});
    auto in = Start("ScriptInHand", 1, "In");
    DropFile(feed, {"Prices EUR= BID 6.5"});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(PersistFile()); }, kSoon)) << in->Log();

    SetPersistence(false);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(PersistFile()); }, kSoon)) << in->Log();
    SetPersistence(true);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(PersistFile()); }, kSoon)) << in->Log();
    Stop(in);
}

}  // namespace
