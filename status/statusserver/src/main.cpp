// PlexaroStatusServer: writes the log entries that the other processes forward into its own
// log and relays status between the servers, until SIGTERM.

#include <Brantel/BTLExceptionHandler.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLSignalWatch.h>
#include <Brantel/ExitCodes.h>
#include <PlexaroConst/NvlConst.h>

#include <signal.h>

#include <exception>

#include "StatusServerApp.h"

int main() {
    // Read through a signalfd by the main loop; blocked before any thread starts.
    btl::BlockProcessSignals({SIGTERM, SIGRTMIN, SIGPIPE});

    const char* appName = nvlconst::GetStatusServerExeName().c_str();
    btl::InitializeLoggingDir(appName, false, nvlconst::GetFileLocationLogs().c_str(), false,
                              false);
    btl::BTLInitializeMinidumpSupport(appName, nullptr, true,
                                      nvlconst::GetFileLocationLogs().c_str());
    btl::LogInfo("%s Starting Up...", appName);

    int exitCode = 0;
    try {
        stssvr::CStatusServerApp app;
        exitCode = app.Run();
    } catch (const std::exception& error) {
        btl::LogFatal("%s", error.what());
        exitCode = btl::kExitFatal;
    }
    btl::LogInfo("Shutdown completed. Exit Code = %d", exitCode);
    btl::ShutdownLogging();
    return exitCode;
}
