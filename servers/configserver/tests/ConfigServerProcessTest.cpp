// The PlexaroConfigServer program in a private installation: start-up with defaults and the
// configuration folder beside the program, the quit request, and the start-up failures that
// end the process with the "failed to initialise" exit code.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ConsumerPeer.h"

namespace {

using plexaro::testing::ReadFile;
namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ConfigServerProcessTest : public ::testing::Test {
protected:
    ConfigServerProcessTest() {
        nvlconst::DestroyInstance();
        logFile_ = nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log";
        // The program runs from the installation's bin/, so that its default folder
        // "../config" lands in the installation.
        fs::create_directories(install_.Path("bin"));
        program_ = install_.Path("bin/PlexaroConfigServer").string();
        fs::copy_file(PLEXARO_CONFIGSERVER_PROGRAM, program_);
        // Every server listens on a port of its own, never the fixed default.
        listenOn_ = "tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort());
        ServerKey().WriteString(listenOn_, "ServerListenOn");
        ServerKey().WriteString("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort()),
                                "GuiListenOn");
    }
    ~ConfigServerProcessTest() override { nvlconst::DestroyInstance(); }

    std::string Log() const { return ReadFile(logFile_); }
    bool WaitForLog(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    btl::BTLRegistryKey ServerKey() {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                   true, true);
    }
    btl::BTLRegistryKey ShellKey() {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                   true);
    }

    plexaro::testing::TempInstallation install_;
    std::string logFile_;
    std::string program_;
    std::string listenOn_;
};

TEST_F(ConfigServerProcessTest, StartsWithTheFolderBesideTheProgramAndQuitsOnSigterm) {
    plexaro::testing::ChildProcess server(program_, {program_, "cmd"});
    ASSERT_TRUE(WaitForLog("Completed initialisation of Plexaro Configuration service."));
    const std::string config = fs::weakly_canonical(install_.Path("config")).string() + "/";
    EXPECT_TRUE(fs::is_directory(config + "archive"));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), std::optional<int>(0));

    const std::string log = Log();
    EXPECT_NE(log.find("Initialising Plexaro Configuration service."), std::string::npos);
    EXPECT_EQ(Count(log, "Running with defaults."), 1u);
    EXPECT_NE(log.find("Unable to open registry key [" + nvlconst::GetShellBaseRegKey() +
                       "]. Running with defaults."),
              std::string::npos);
    EXPECT_NE(log.find("Listening for Kernel/Handler connections on [" + listenOn_ + "]."),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(config + "active.xml"));
    EXPECT_NE(log.find("Configuration files are located at [" + config + "]."), std::string::npos);
    EXPECT_NE(log.find("Received stop event for Configuration Service."), std::string::npos);
    EXPECT_NE(log.find("Closing Configuration Service."), std::string::npos);
}

TEST_F(ConfigServerProcessTest, UsesAnAbsoluteFolderAndAnExistingArchiveFolder) {
    const fs::path folder = install_.Path("elsewhere/cfg");
    fs::create_directories(folder / "archive");
    ServerKey().WriteString(folder.string(), "Folder");
    ServerKey().WriteString("Verbose", "LogLevel");
    plexaro::testing::ChildProcess server(program_, {program_, "cmd"});
    ASSERT_TRUE(WaitForLog("Completed initialisation of Plexaro Configuration service."));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), std::optional<int>(0));
    EXPECT_NE(Log().find("Configuration files are located at [" + folder.string() + "/]."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(install_.Path("config")));
}

TEST_F(ConfigServerProcessTest, AFailedStartUpLogsWhyAndExitsWithTheInitialisationCode) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string expected;
    };
    const Case cases[] = {
        {"unknown log level", [this] { ServerKey().WriteString("Loud", "LogLevel"); },
         "Unknown log level registry key [Loud]."},
        {"primary without partner",
         [this] {
             ShellKey().WriteDWORD(1, "FaultTolerant");
             ShellKey().WriteDWORD(1, "FaultTolerantPrimary");
         },
         "Please provide our FTOL partner connection in the registry at [" +
             nvlconst::GetShellBaseRegKey() +
             "] setting the address in value [FaultTolerantPartner]."},
        {"folder cannot be made",
         [this] {
             std::ofstream(install_.Path("blocker").string()) << "a file, not a folder";
             ServerKey().WriteString(install_.Path("blocker").string(), "Folder");
         },
         "Unable to create configuration folder ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerKey().WriteString("Normal", "LogLevel");
        ServerKey().WriteString(install_.Path("config").string(), "Folder");
        ShellKey().WriteDWORD(0, "FaultTolerant");
        fs::remove(logFile_);
        c.setUp();
        plexaro::testing::ChildProcess server(program_, {program_, "cmd"});
        EXPECT_EQ(server.Wait(std::chrono::seconds(60)), std::optional<int>(128));
        const std::string log = Log();
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_NE(log.find("Initialisation of Plexaro Configuration service failed."),
                  std::string::npos);
        EXPECT_EQ(log.find("Completed initialisation"), std::string::npos);
    }
}

}  // namespace
