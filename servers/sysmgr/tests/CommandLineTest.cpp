// The command line of the System Manager: usage, and installing and uninstalling the systemd
// service against a private systemd root (systemctl --root), never the running system.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SysMgrHarness.h"

namespace {

using namespace sysmgrtest;

struct CommandCase {
    const char* argument;
    int exitCode;
    const char* output;
};

TEST(SysMgrCommandLine, AnswersEachArgument) {
    const CommandCase cases[] = {
        {"foo", 0, "Usage : service [install|uninstall|cmd].\n"},
        {"", 0, "Usage : service [install|uninstall|cmd].\n"},
        {"uninstall", 0, "Uninstallation succeeded.\n"},
    };
    SysMgrInstallation installation;
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                true);
        key.WriteString(installation.Root().Path("sysroot").string(), "SystemdRoot");
    }
    for (const CommandCase& c : cases) {
        auto run = installation.Start({c.argument}, "command.out");
        EXPECT_EQ(run->Wait(), c.exitCode) << c.argument;
        EXPECT_EQ(run->Output(), c.output) << c.argument;
    }
}

TEST(SysMgrCommandLine, InstallsAndUninstallsTheSystemdUnit) {
    if (!std::filesystem::exists("/usr/bin/systemctl") &&
        !std::filesystem::exists("/bin/systemctl"))
        GTEST_SKIP() << "systemctl is not installed";
    SysMgrInstallation installation;
    const std::filesystem::path sysroot = installation.Root().Path("sysroot");
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                true);
        key.WriteString(sysroot.string(), "SystemdRoot");
    }
    const std::filesystem::path unit = sysroot / "etc/systemd/system/PlexaroSystemMgr.service";
    const std::filesystem::path wanted =
        sysroot / "etc/systemd/system/multi-user.target.wants/PlexaroSystemMgr.service";

    // Any letter case installs; a second install replaces the first.
    for (const char* argument : {"INSTALL", "Install"}) {
        auto run = installation.Start({argument}, "install.out");
        EXPECT_EQ(run->Wait(), 0) << run->Output();
        EXPECT_EQ(run->Output(), "Installation succeeded.\n") << argument;
        ASSERT_TRUE(std::filesystem::exists(unit));
        EXPECT_TRUE(std::filesystem::is_symlink(wanted)) << argument;
    }
    const std::string text = plexaro::testing::ReadFile(unit);
    for (const std::string line :
         {"Description=Zorvane Plexaro System Manager\n", "Restart=on-failure\n", "RestartSec=10\n",
          "TimeoutStopSec=80\n", "WantedBy=multi-user.target\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_NE(text.find("ExecStart=" + installation.Program().string() + "\n"), std::string::npos)
        << text;

    auto run = installation.Start({"uninstall"}, "uninstall.out");
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_EQ(run->Output(), "Uninstallation succeeded.\n");
    EXPECT_FALSE(std::filesystem::exists(unit));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(wanted)));
}

}  // namespace
