#include "ServiceInstaller.h"

#include <Brantel/BTLChildProcess.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ServiceDescription.h"

namespace {

std::string UnitPath(const SServiceInstallSettings& settings) {
    return settings.unitFolder + "/" + c_serviceName + ".service";
}

// The systemctl program on the search path; empty when there is none.
std::string FindSystemctl() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr && path[0] != '\0' ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/systemctl";
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Runs systemctl with `args` (no shell); true when it exits 0.
bool RunSystemctl(const std::string& systemctl, const SServiceInstallSettings& settings,
                  std::vector<std::string> args) {
    std::vector<std::string> all{"--quiet"};
    if (!settings.systemdRoot.empty()) all.push_back("--root=" + settings.systemdRoot);
    all.insert(all.end(), args.begin(), args.end());
    try {
        btl::BTLChildProcess child;
        child.Start(systemctl.c_str(), all, {});
        return child.Reap(true) && child.GetExitSignal() == 0 && child.GetExitCode() == 0;
    } catch (const btl::BTLException&) {
        return false;
    }
}

std::string UnitText(const std::string& programPath) {
    std::string text;
    text += "[Unit]\n";
    text += std::string("Description=") + c_serviceDisplayName + "\n";
    text += std::string("# ") + c_serviceDescription + "\n";
    text += "After=network.target\n\n";
    text += "[Service]\n";
    text += "Type=simple\n";
    text += "ExecStart=" + programPath + "\n";
    text += "Restart=on-failure\n";
    text += "RestartSec=10\n";
    // Above the 70 s the service gives its servers to stop.
    text += "TimeoutStopSec=" + std::to_string(c_serviceStopWait_ms / 1000 + 10) + "\n";
    // The stop request goes to the System Manager alone, which stops its servers in order.
    text += "KillMode=mixed\n\n";
    text += "[Install]\n";
    text += "WantedBy=multi-user.target\n";
    return text;
}

bool WriteUnit(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::permissions(temp, std::filesystem::perms(0644),
                                 std::filesystem::perm_options::replace, error);
    std::filesystem::rename(temp, path, error);
    return !error;
}

// Disables and removes an installed unit; true when nothing is left.
bool RemoveUnit(const std::string& systemctl, const SServiceInstallSettings& settings) {
    const std::string unit = UnitPath(settings);
    if (!RunSystemctl(systemctl, settings, {"disable", std::string(c_serviceName) + ".service"}))
        return false;
    std::error_code error;
    std::filesystem::remove(unit, error);
    if (error) return false;
    if (settings.systemdRoot.empty()) RunSystemctl(systemctl, settings, {"daemon-reload"});
    return true;
}

}  // namespace

SServiceInstallSettings ReadServiceInstallSettings() {
    SServiceInstallSettings settings;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        key.ReadString(settings.systemdRoot, "SystemdRoot");
        key.ReadString(settings.unitFolder, "SystemdUnitFolder");
    } catch (const btl::RegException&) {
    }
    if (settings.unitFolder.empty())
        settings.unitFolder = settings.systemdRoot + "/etc/systemd/system";
    return settings;
}

int InstallService(const SServiceInstallSettings& settings, const std::string& programPath) {
    const std::string systemctl = FindSystemctl();
    if (systemctl.empty()) {
        std::printf("systemctl was not found: systemd is not available.\n");
        std::printf("Installation failed.\n");
        return 1;
    }
    std::error_code error;
    if (std::filesystem::exists(UnitPath(settings), error) && !RemoveUnit(systemctl, settings)) {
        std::printf("Uninstall prior to install failed.\n");
    }
    std::filesystem::create_directories(settings.unitFolder, error);
    const bool ok =
        WriteUnit(UnitPath(settings), UnitText(programPath)) &&
        (!settings.systemdRoot.empty() || RunSystemctl(systemctl, settings, {"daemon-reload"})) &&
        RunSystemctl(systemctl, settings, {"enable", std::string(c_serviceName) + ".service"});
    if (!ok) {
        std::printf("Installation failed.\n");
        syslog(LOG_ERR, "Failed to install service.");
        return 1;
    }
    std::printf("Installation succeeded.\n");
    syslog(LOG_INFO, "Successfully installed service.");
    return 0;
}

int UninstallService(const SServiceInstallSettings& settings) {
    const std::string systemctl = FindSystemctl();
    if (systemctl.empty()) {
        std::printf("systemctl was not found: systemd is not available.\n");
        std::printf("Uninstallation failed.\n");
        return 1;
    }
    std::error_code error;
    if (std::filesystem::exists(UnitPath(settings), error)) {
        if (!RemoveUnit(systemctl, settings)) {
            std::printf("Uninstallation failed.\n");
            syslog(LOG_ERR, "Failed to install service.");
            return 1;
        }
    }
    std::printf("Uninstallation succeeded.\n");
    return 0;
}
