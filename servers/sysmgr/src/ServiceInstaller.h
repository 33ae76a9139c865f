#pragma once

// Installs and uninstalls the System Manager as the systemd service "PlexaroSystemMgr": a unit
// file in the unit folder, enabled and disabled with systemctl.
//
// Settings (System Manager registry key): "SystemdRoot", the root folder systemctl works on
// (empty, the default: the running system; otherwise passed as --root), and
// "SystemdUnitFolder", where the unit file goes (default <root>/etc/systemd/system).

#include <string>

struct SServiceInstallSettings {
    std::string systemdRoot;
    std::string unitFolder;
};

// The settings from the registry, defaults filled in.
SServiceInstallSettings ReadServiceInstallSettings();

// Both print their outcome lines and return the exit code (0 or 1).
int InstallService(const SServiceInstallSettings& settings, const std::string& programPath);
int UninstallService(const SServiceInstallSettings& settings);
