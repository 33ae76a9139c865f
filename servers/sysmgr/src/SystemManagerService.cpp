#include "SystemManagerService.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLExceptionHandler.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/ExitCodes.h>
#include <PlexaroConst/NvlConst.h>
#include <ServerFramework/ChildProcs.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FtolRegConfig.h"
#include "ServiceDescription.h"
#include "SysMgrApp.h"

int AcquireInstanceLock(const std::string& name) {
    const std::string folder = RunFolder();
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        chmod(folder.c_str(), 0700);
    }
    const std::string path = folder + "/" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string AccelShutdownMarkerPath() {
    return RunFolder() + "/NVL4ThreadPoolAccelShutdown";
}

CSystemManagerService::~CSystemManagerService() {
    if (m_instanceLock >= 0) close(m_instanceLock);
}

int CSystemManagerService::OnStart() {
    m_instanceLock = AcquireInstanceLock("Nuvolar4Instance");
    if (m_instanceLock < 0) return 1;
    // A marker left by an earlier fast shutdown would shorten this run's stop waits.
    std::error_code error;
    std::filesystem::remove(AccelShutdownMarkerPath(), error);

    btl::InitializeLoggingDir(c_appName, false, nvlconst::GetFileLocationLogs().c_str(), false,
                              false);
    btl::LogInfo("%s Starting Up...", c_appName);
    btl::BTLInitializeMinidumpSupport(c_appName, nullptr, true,
                                      nvlconst::GetFileLocationLogs().c_str());

    bool protocolLogging = false;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        key.ReadBool(protocolLogging, nvlconst::GetShellRegValueLogProto());
    } catch (const btl::RegException&) {
        btl::LogInfo("No configuration found in the registry, using application defaults.");
    }
    CFtolRegConfig ftolSettings;
    if (!ftolSettings.Read()) {
        btl::LogInfo(
            "No fault tolerance configuration found in the registry, using application defaults.");
    }
    if (protocolLogging) {
        btl::SetProtoLogging(true);
        btl::LogMsg("Enabling protocol logging");
    }
    return 0;
}

int CSystemManagerService::Run(btl::BTLEvent* stopEvent) {
    int exitCode = 0;
    bool abandoned = false;
    try {
        CSysMgrApp* application = CSysMgrApp::Instance();
        application->Initialise(stopEvent);
        exitCode = application->Run();
        btl::LogInfo("Shutdown initiated...");
        application->Shutdown();
        abandoned = application->HasAbandonedThreads();
        btl::LogInfo("Shutdown complete [exit code=%d]", exitCode);
        if (!abandoned) CSysMgrApp::DestroyInstance();
    } catch (const std::exception& e) {
        btl::LogFatal("%s", e.what());
        exitCode = btl::kExitFatal;
    }
    if (abandoned) {
        // A pool thread that would not stop cannot be ended safely: leave now, with the
        // servers' process groups killed.
        CChildProcs::DestroyInstance();
        btl::ShutdownLogging();
        _exit(exitCode);
    }
    return exitCode;
}

void CSystemManagerService::OnShutdown() {
    const int fd = open(AccelShutdownMarkerPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}
