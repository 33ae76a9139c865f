// PlexaroKernel: starts the Kernel, runs it until the quit request (SIGTERM; Ctrl+C as well
// with -standalone) and shuts it down in order.

#include <Brantel/BTLExceptionHandler.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLSignalWatch.h>
#include <Brantel/ExitCodes.h>
#include <PlexaroConst/NvlConst.h>
#include <ServerFramework/ChildProcs.h>

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>

#include "Application.h"
#include "RegConfig.h"
#include "StandaloneConsole.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
    const bool standalone = commandLine.find("-standalone") != std::string::npos;

    // Read through signalfds by the threads that act on them; blocked before any thread starts
    // so that every thread inherits the mask.
    if (standalone) {
        btl::BlockProcessSignals({SIGTERM, SIGINT, SIGUSR1, SIGRTMIN, SIGPIPE});
    } else {
        btl::BlockProcessSignals({SIGTERM, SIGUSR1, SIGRTMIN, SIGPIPE});
    }

    btl::InitializeLoggingDir(c_kernelAppName, false, nvlconst::GetFileLocationLogs().c_str(),
                              false, false);
    CRegConfig* settings = CRegConfig::Instance();
    if (!settings->Load()) {
        btl::LogInfo("No configuration found in the registry, using application defaults.");
    }
    if (settings->IsDebugLogging()) {
        btl::LogInfo("Enabling debug logging");
        btl::SetLoggingLevel(6);
    }
    if (settings->IsProtocolLogging()) {
        btl::LogInfo("Enabling protocol logging");
        btl::SetProtoLogging(true);
    }
    btl::LogInfo("%s Starting Up...", c_kernelAppName);
    btl::BTLInitializeMinidumpSupport(c_kernelAppName, nullptr, true,
                                      nvlconst::GetFileLocationLogs().c_str());

    int exitCode = 0;
    bool abandonedThreads = false;
    try {
        CApplication* application = CApplication::Instance();
        std::unique_ptr<CStandaloneConsole> console;
        if (standalone)
            console = std::make_unique<CStandaloneConsole>(application->GetEventManager());
        application->Initialise(standalone);
        exitCode = application->Run();
        console.reset();
        btl::LogInfo("Shutdown initiated.");
        application->Shutdown();
        abandonedThreads = application->GetThreadPool() != nullptr &&
                           application->GetThreadPool()->HasAbandonedThreads();
        if (!abandonedThreads) {
            CApplication::DestroyInstance();
            CChildProcs::DestroyInstance();
        }
    } catch (const std::exception& e) {
        btl::LogFatal("%s", e.what());
        exitCode = btl::kExitFatal;
    }
    btl::LogInfo("Shutdown completed. Exit Code = %d", exitCode);
    if (abandonedThreads) {
        // A thread that would not stop cannot be ended safely: leave without running the
        // destructors that would wait for it. The children go with their process groups.
        CChildProcs::DestroyInstance();
        btl::ShutdownLogging();
        _exit(exitCode);
    }
    return exitCode;
}
