// PlexaroSystemManager: keeps one installation running. "install" and "uninstall" manage the
// systemd service, "cmd" runs in the foreground, no argument runs as the service.

#include <Brantel/BTLLogging.h>

#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Controller.h"
#include "ServiceDescription.h"
#include "ServiceInstaller.h"
#include "SystemManagerService.h"

namespace {

std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

int RunController(bool console) {
    CSystemManagerService service;
    if (service.OnStart() != 0) {
        std::printf("An instance of the service is already running, quitting.\n");
        return 1;
    }
    CController controller(service, console);
    controller.Initialise();
    return controller.Run();
}

}  // namespace

int main(int argc, char** argv) {
    BlockControlSignals();
    setvbuf(stdout, nullptr, _IOLBF, 0);

    const int instanceLock = AcquireInstanceLock(c_serviceName);
    if (instanceLock < 0) {
        std::printf("An instance of the service is already running, quitting.\n");
        return 1;
    }
    openlog(c_serviceName, LOG_PID, LOG_DAEMON);

    int result = 0;
    const char* argument = argc > 1 ? argv[1] : nullptr;
    if (argument == nullptr) {
        result = RunController(false);
    } else if (strcasecmp(argument, "install") == 0) {
        result = InstallService(ReadServiceInstallSettings(), ProgramPath());
    } else if (strcasecmp(argument, "uninstall") == 0) {
        result = UninstallService(ReadServiceInstallSettings());
    } else if (strcasecmp(argument, "cmd") == 0) {
        result = RunController(true);
    } else {
        std::printf("Usage : service [install|uninstall|cmd].\n");
    }
    closelog();
    close(instanceLock);
    return result;
}
