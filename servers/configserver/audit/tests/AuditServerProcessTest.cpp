// The Configuration Server program runs the audit server: a handler's audited command, sent
// through the handler framework's audit client, reaches "Audit.txt" described from the
// control dictionary and "Audit.aff" enciphered with the key the registry holds.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "AuditTestSupport.h"

namespace {

using audittest::AuditClient;
using audittest::Time;
using audittest::WaitFor;
using plexaro::testing::ReadFile;
namespace fs = std::filesystem;
using plexaro::testing::FreeTcpPort;

class AuditServerProcess : public ::testing::Test {
protected:
    AuditServerProcess() {
        nvlconst::DestroyInstance();
        fs::create_directories(install_.Path("bin"));
        program_ = install_.Path("bin/PlexaroConfigServer").string();
        fs::copy_file(PLEXARO_CONFIGSERVER_PROGRAM, program_);
        fs::copy_file(plexaro::testing::BinDir() / "MetaResources.xml",
                      install_.Path("bin/MetaResources.xml"));
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        for (const char* name : {"ServerListenOn", "GuiListenOn"})
            key.WriteString("tcp:localhost:" + std::to_string(FreeTcpPort()), name);
        std::vector<unsigned char> bytes;
        for (uint32_t word : kKey)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(word >> 8 * i));
        key.WriteBinary(bytes, auditsrv::c_auditCipherKeyValue);
    }
    ~AuditServerProcess() override { nvlconst::DestroyInstance(); }

    std::string Log() const {
        return ReadFile(nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log");
    }

    const auditsrv::AuditCipherKey kKey = {0x0BADF00Du, 0xC0FFEE00u, 0x12345678u, 0x9ABCDEF0u};
    plexaro::testing::TempInstallation install_;
    std::string program_;
};

TEST_F(AuditServerProcess, AHandlersAuditedCommandReachesBothLogs) {
    plexaro::testing::ChildProcess server(program_, {program_, "cmd"});
    AuditClient client;
    ASSERT_TRUE(client.Connect(std::chrono::seconds(30))) << Log();
    const btl::SYSTEMTIME when = Time(2031, 2, 4, 9, 5, 3, 7);
    client.SendCommand(100, 0, when, {}, "", "Out");

    const fs::path text = audittest::AuditsFolder() / "Audit.txt";
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(text).find("End of Audit Event") != std::string::npos;
    })) << Log();
    const std::string P = "\n09:05:03.007\t04/02/2031\t";
    EXPECT_EQ(ReadFile(text), P + "Audit Event : ( User :  , Action: Handler Command )" + P +
                                  "\tCommand :Handler suspension:Suspend handler" + P +
                                  "\t\tTarget :Out" + P + "End of Audit Event\n");

    const fs::path binary = audittest::AuditsFolder() / "Audit.aff";
    ASSERT_TRUE(
        WaitFor([&] { return audittest::ReadAuditFile(binary, kKey).header.recordCount == 1; }));
    const audittest::AuditFile file = audittest::ReadAuditFile(binary, kKey);
    ASSERT_EQ(file.records.size(), 1u);
    const auto store = audittest::DecodeRecord(file.records[0]);
    ASSERT_NE(store->GetCommandLog(), nullptr);
    EXPECT_EQ(store->GetCommandLog()->GetDescription(), "Handler suspension:Suspend handler");
    EXPECT_EQ(store->GetCommandLog()->GetTargets().front().GetHandler(), "Out");

    client.Disconnect();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), std::optional<int>(0)) << Log();
}

}  // namespace
