// A primary and a backup instance of an Ovrel input handler (OvrelScriptInHand, ID 1), each in
// the installation of its own server of a fault-tolerant pair, kept in step over the data
// fault-tolerance pipe: the backup listens on the handler's pipe 1, the primary connects. The
// primary is made live by the Kernel's activation; when it reaches the backup it sends an image
// clear request, one tag per stored update and an image of its data, then its tracked changes.
// At the end both write their data model, and the backup's equals the primary's.

#include <Brantel/BTLRegistryKey.h>
#include <HandlerFrame/RecordStatusTable.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FailoverPeers.h"

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using namespace plexaro::testing;
namespace fs = std::filesystem;

// The primary's pipe connector retries every 10 s.
constexpr auto kLink = 45s;
constexpr auto kSoon = 20s;
constexpr std::int32_t kType = 1 | 0x100000;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where `text` first occurs in `log` at or after `from`; npos when it does not.
std::size_t Find(const std::string& log, const std::string& text, std::size_t from = 0) {
    return log.find(text, from);
}

class OvrelPair : public ::testing::Test {
protected:
    void SetUp() override {
        pipePort = FreeTcpPort();
        server.SetHandlers({FakeHandler{
            "In", 1, kType, {{"Prices", {"BID", "ASK", SeqNo()}, {"EUR=", "GBP=", "JPY="}}}}});
        server.Publish([](nvlcfg::CConfigXact& xact) {
            xact.BeginEdit(nvlcfg::Handler, "In");
            xact.EditProperty(nvlcfg::CHandler::FtolBasePort, std::int32_t{0});
            xact.EditProperty(nvlcfg::CHandler::FtolAllocatedPorts, std::int32_t{2});
            xact.EndEdit(nvlcfg::Handler);
        });
    }
    void TearDown() override {
        ::unsetenv("PLEXARO_TEST_FEED");
        ::unsetenv("PLEXARO_TEST_DUMP");
    }
    static const std::string& SeqNo() { return nvlconst::GetNuvolarSequenceNumberField(); }

    // Makes `installation` a server of the pair in the Ovrel edition; pipe 1 of the handler is
    // on `pipePort`.
    void Prepare(const TempInstallation& installation, bool primary) {
        UseInstallation(installation);
        SetConfigServerAddress(server.Address());
        SetHandlerLogLevel("In", 6);
        btl::BTLRegistryKey ovrel(btl::HKEY_LOCAL_MACHINE, nvlconst::GetOvrelBaseRegKey(), true,
                                  true);
        ovrel.WriteDWORD(1, nvlconst::GetOvrelRegValueEnableOvrel());
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                  true);
        shell.WriteBool(1, nvlconst::GetShellRegValueFaultTolerant());
        shell.WriteBool(primary ? 1 : 0, nvlconst::GetShellRegValuePrimary());
        shell.WriteString("127.0.0.1", nvlconst::GetShellRegValueFaultTolerantPartner());
        shell.WriteString("127.0.0.1", nvlconst::GetShellRegValueFaultTolerantNetwork());
        shell.WriteBool(0, nvlconst::GetShellRegValueComponentFailover());
        btl::BTLRegistryKey handlers(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlersBaseRegKey(),
                                     true, true);
        handlers.WriteDWORD(pipePort - 1u, nvlconst::GetHandlerRegValueFirstFtolPipePort());
        handlers.WriteDWORD(pipePort, nvlconst::GetHandlerRegValueLastFtolPipePort());
    }
    std::unique_ptr<HandlerProcess> Start(const TempInstallation& installation,
                                          const std::string& feed, const fs::path& dump) {
        UseInstallation(installation);
        ::setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
        ::setenv("PLEXARO_TEST_DUMP", dump.c_str(), 1);
        return std::make_unique<HandlerProcess>("OvrelScriptInHand", 1, "In");
    }
    void Stop(std::unique_ptr<HandlerProcess>& handler) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon).value_or(-1)) << handler->Log();
    }

    std::uint16_t pipePort = 0;
    FakeConfigServer server;
    TempInstallation backupServer;
    TempInstallation primaryServer;
    fs::path feed = primaryServer.Path("in.feed");
    fs::path primaryDump = primaryServer.Path("primary.dump");
    fs::path backupDump = backupServer.Path("backup.dump");
};

TEST_F(OvrelPair, TheBackupFollowsTheImageStoredTagsAndTrackedChangesOfThePrimary) {
    // The primary: made live at once, with the server's record status table (which an output
    // handler would publish) so that its updates are accepted and stay stored.
    Prepare(backupServer, false);
    Prepare(primaryServer, true);
    UseInstallation(primaryServer);
    ovrel::CRecordStatusTable table;
    table.Initialise(ovrel::CRecordStatusTable::eRoleOutput);
    auto kernel = std::make_unique<FakeActivatingKernel>(1);
    auto primary = Start(primaryServer, feed.string(), primaryDump);
    ASSERT_TRUE(primary->WaitForLog("Attached to shared record status table", kLink))
        << primary->Log();

    // Three stored updates before the backup exists.
    DropFile(feed, {"Prices EUR= BID 1.1", "Prices EUR= ASK 1.2", "Prices GBP= BID 2.1"});
    ASSERT_TRUE(primary->WaitForLog("Update 3 of GBP=: accepted", kSoon)) << primary->Log();

    auto backup = Start(backupServer, "", backupDump);
    ASSERT_TRUE(backup->WaitForLog("Backup transaction type_DataImage", kLink))
        << backup->Log() << primary->Log();

    // Changes after the image follow as tracked changes.
    UseInstallation(primaryServer);
    DropFile(feed, {"Prices JPY= BID 3.1", "Prices EUR= BID 1.3", "Prices JPY= ASK 3.2"});
    ASSERT_TRUE(primary->WaitForLog("Update 6 of JPY=: accepted", kSoon)) << primary->Log();
    ASSERT_TRUE(backup->WaitForLog("Backup transaction type_DataUpdate", kSoon)) << backup->Log();

    // In order: the clear (a resync transaction), the three tags, the image, the changes.
    const std::string log = backup->Log();
    const std::size_t clear = Find(log, "RECV datamodel initialise request.");
    ASSERT_NE(std::string::npos, clear) << log;
    const std::size_t resync = Find(log, "Backup transaction type_DataResync", clear);
    ASSERT_NE(std::string::npos, resync) << log;
    std::size_t at = resync;
    for (const char* tag : {"record [EUR=] with seq num [0]", "record [EUR=] with seq num [1]",
                            "record [GBP=] with seq num [0]"}) {
        const std::size_t next =
            Find(log, std::string("RECV update tag for record set [Prices], ") + tag, at);
        ASSERT_NE(std::string::npos, next) << tag << "\n" << log;
        at = next;
    }
    const std::size_t image = Find(log, "Backup transaction type_DataImage", at);
    ASSERT_NE(std::string::npos, image) << log;
    EXPECT_NE(std::string::npos, Find(log, "Backup transaction type_DataUpdate", image)) << log;
    // Three tags before the image; the three later updates' tags follow one per pull.
    std::size_t before = 0;
    for (std::size_t t = Find(log, "RECV update tag"); t < image;
         t = Find(log, "RECV update tag", t + 1))
        ++before;
    EXPECT_EQ(3u, before) << log;
    EXPECT_TRUE(backup->WaitForLog("RECV update tag", kSoon, 6)) << backup->Log();
    EXPECT_EQ(1u, backup->CountInLog("RECV datamodel initialise request.")) << log;

    // The two records changed go out one by one; then compare what both hold.
    EXPECT_TRUE(backup->WaitForLog("Backup transaction type_DataUpdate", kSoon, 2))
        << backup->Log();
    Stop(backup);
    Stop(primary);
    const std::string expected = ReadAll(primaryDump);
    EXPECT_NE(std::string::npos, expected.find("Prices JPY= ASK 3.2")) << expected;
    EXPECT_NE(std::string::npos, expected.find("Prices EUR= BID 1.3")) << expected;
    EXPECT_EQ(expected, ReadAll(backupDump)) << primary->Log() << backup->Log();
    EXPECT_EQ(0u, backup->CountInLog("Failed to apply data update")) << backup->Log();
}

}  // namespace
