// Values set in the registry show through the getters: on every call, once per table or once
// per process, as each getter reads them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Brantel/BTLRegistryKey.h"
#include "PlexaroConst/NvlConst.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace nvlconst;

namespace {

class NvlConstRegistry : public ::testing::Test {
protected:
    void SetUp() override { DestroyInstance(); }
    void TearDown() override { DestroyInstance(); }

    static btl::BTLRegistryKey Key(const std::string& path) {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, path, true, true);
    }
    std::string Home() const { return install_.Home().string(); }

    plexaro::testing::TempInstallation install_;
};

std::string HostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

TEST_F(NvlConstRegistry, PortsAreReadOnEveryCall) {
    btl::BTLRegistryKey configServer = Key(GetConfigServerBaseRegKey());
    configServer.WriteString("1234", "GuiPort");
    EXPECT_EQ(GetConfigToolConfigPort(), "1234");
    configServer.WriteString("", "GuiPort");
    EXPECT_EQ(GetConfigToolConfigPort(), "");  // an empty string is a value
    configServer.DeleteValue("GuiPort");
    configServer.WriteDWORD(77, "GuiPort");
    EXPECT_EQ(GetConfigToolConfigPort(), "9401");  // a value of another type is no value

    Key(GetKernelBaseRegKey()).WriteString("19403", "StatusDataPort");
    Key(GetKernelBaseRegKey()).WriteString("19404", "StatusControlPort");
    Key(GetStatusServerBaseRegKey()).WriteString("19406", "LoggingExtConnectionPort");
    Key(GetStatusServerBaseRegKey()).WriteString("19407", "StatusExtConnectionPort");
    EXPECT_EQ(GetKernelStatusDataAddressPort(), "19403");
    EXPECT_EQ(GetKernelStatusControlAddressPort(), "19404");
    EXPECT_EQ(GetStatusServerLoggingExtConnectionPort(), "19406");
    EXPECT_EQ(GetStatusServerStatusExtConnectionPort(), "19407");
}

TEST_F(NvlConstRegistry, LocalServerNameFallsBackToHostName) {
    EXPECT_EQ(GetLocalServerName(), HostName());
    btl::BTLRegistryKey shell = Key(GetShellBaseRegKey());
    shell.WriteString("", "LocalServerName");
    EXPECT_EQ(GetLocalServerName(), HostName());
    shell.WriteString("server-a", "LocalServerName");
    EXPECT_EQ(GetLocalServerName(), "server-a");
}

TEST_F(NvlConstRegistry, JvmPathOfOneVersion) {
    Key(GetJREBaseRegKey() + "17").WriteString("/opt/jre17/lib/server/libjvm.so", "RuntimeLib");
    EXPECT_EQ(GetJVMPath("17"), "/opt/jre17/lib/server/libjvm.so");
    EXPECT_EQ(GetJVMPath("11"), "");
}

TEST_F(NvlConstRegistry, FolderValuesResolveOnceUntilTheTableGoes) {
    btl::BTLRegistryKey files = Key(GetFileLocationBaseRegKey());
    files.WriteString("/data/Logs", "Logs");
    files.WriteString("\\data\\audit\\trail\\", "Audits");
    files.WriteString("..\\shared\\.\\cache", "Cache");
    files.WriteString("", "Stats");
    files.WriteString("//server/share/md", "MarketData");
    Key(GetConfigServerBaseRegKey()).WriteString("/etc/plexaro/config", "Folder");

    EXPECT_EQ(GetFileLocationLogs(), "/data/Logs/");
    EXPECT_EQ(GetFileLocationAudits(), "/data/audit/trail/");
    EXPECT_EQ(GetFileLocationCache(), Home() + "/shared/cache/");
    EXPECT_EQ(GetFileLocationStats(), Home() + "/bin/");  // empty: the program's own folder
    EXPECT_EQ(GetFileLocationMarketDataSupport().back(), '/');
    EXPECT_NE(GetFileLocationMarketDataSupport().find("server/share/md"), std::string::npos);
    EXPECT_EQ(GetFileLocationConfig(), "/etc/plexaro/config/");

    const std::string& logs = GetFileLocationLogs();
    files.WriteString("/elsewhere", "Logs");
    EXPECT_EQ(GetFileLocationLogs(), "/data/Logs/");
    EXPECT_EQ(&GetFileLocationLogs(), &logs);
    DestroyInstance();
    EXPECT_EQ(GetFileLocationLogs(), "/elsewhere/");
}

TEST_F(NvlConstRegistry, HandlersSpecificStaysInsideTheHandlersFolder) {
    const std::string handlers = Home() + "/handlers/";
    EXPECT_EQ(GetFileLocationHandlersSpecific("QlaDyn/feed.xml"), handlers + "QlaDyn/feed.xml");
    EXPECT_EQ(GetFileLocationHandlersSpecific("QlaDyn\\feed.xml"), handlers + "QlaDyn/feed.xml");
    EXPECT_EQ(GetFileLocationHandlersSpecific(""), handlers);
    for (const char* escaping : {"../etc/passwd", "a/../../b", "/etc/passwd", "..\\x"}) {
        EXPECT_EQ(GetFileLocationHandlersSpecific(escaping), "") << escaping;
    }
}

TEST_F(NvlConstRegistry, TestingOverrideResolvesAgainstALoadedModule) {
    const std::string binDir =
        std::filesystem::weakly_canonical(plexaro::testing::BinDir()).string() + "/";
    const std::string buildDir = std::filesystem::path(binDir).parent_path().parent_path().string();

    // The caller's module for the logs folder.
    EXPECT_EQ(GetFileLocationLogs("PlexaroConst"), buildDir + "/logs/");
    // A module that is not loaded counts as the program.
    SetHandlerTestingPathOverride("NoSuchModule.dll");
    EXPECT_EQ(GetFileLocationAudits(), Home() + "/audits/");
    SetHandlerTestingPathOverride("libPlexaroConst.so");
    EXPECT_EQ(GetFileLocationCache(), buildDir + "/cache/");
    // Folders resolved before the override keep their value.
    EXPECT_EQ(GetFileLocationAudits(), Home() + "/audits/");
    DestroyInstance();  // the override goes with the table
    EXPECT_EQ(GetFileLocationCache(), Home() + "/cache/");
}

TEST_F(NvlConstRegistry, ProtocolSwitchesAreReadOncePerProcess) {
    btl::BTLRegistryKey core = Key(GetCoreBaseRegKey());
    core.WriteDWORD(1, "DataProtoLog");
    core.WriteString("1", "StatusProtoLog");  // not a DWORD: off
    Key(GetOvrelBaseRegKey()).WriteDWORD(5, "EnableOvrel");
    EXPECT_TRUE(IsCoreDataProtoLog());
    EXPECT_FALSE(IsCoreStatusProtoLog());
    EXPECT_TRUE(IsNuvolarOvrel());
    core.DeleteValue("DataProtoLog");
    core.WriteDWORD(1, "ConfigProtoLog");
    DestroyInstance();
    EXPECT_TRUE(IsCoreDataProtoLog());  // not read again
    EXPECT_TRUE(IsCoreConfigProtoLog());
}

}  // namespace
