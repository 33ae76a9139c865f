#pragma once

// The Configuration Server's process-wide service object: reads the registry, prepares the
// configuration folder, then runs the main event loop until the stop event or the quit
// request (SIGTERM) ends it. Created on first use; used from the main thread, except
// RequestServiceStop, which any thread may call.

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLSignalWatch.h>

#include <atomic>
#include <memory>
#include <string>

#include "ServerState.h"

class CActiveConfiguration;
class CConfigFtolConnections;
class CConfigProviderConnections;
class CConfigServerFtolConnector;
class CConfigServerConnections;
class CEditableConfiguration;
namespace auditsrv {
class CAuditServerThread;
}

class CConfigService : public btl::IBTLEventManagerSink {
public:
    static CConfigService& Instance();
    CConfigService(const CConfigService&) = delete;
    CConfigService& operator=(const CConfigService&) = delete;
    ~CConfigService();

    // The whole start-up. False means the process must end; the log says why.
    bool ServiceInitialise();
    // Runs until stopped through `stopEvent` or the quit request, then shuts down.
    void MainLoop(btl::BTLEvent& stopEvent);
    // Signals the stop event; throws btl::BTLEvtSetException when that fails.
    void RequestServiceStop();

    const std::string& GetConfigFolder() const { return configFolder_; }
    const std::string& GetActiveFile() const { return activeFile_; }
    const std::string& GetArchiveCommentsFile() const { return archiveCommentsFile_; }
    const std::string& GetPartnerAddress() const { return partnerAddress_; }
    bool IsFaultTolerant() const { return faultTolerant_; }
    // The Configuration Tools' server, or null while it does not run. Any thread.
    CConfigServerConnections* GetGuiConnections() const { return guiConnectionsView_.load(); }
    // Starts the Configuration Tools' server on "GuiListenOn" (replacing one that runs). Main
    // thread; throws ServiceInitialiseException or MessageServerException when it cannot.
    void StartGuiListening();
    CServerState& GetServerState() { return state_; }
    btl::BTLEventManager& GetEventManager() { return eventManager_; }

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

private:
    CConfigService();
    void ReadSettings();
    void ReadFaultToleranceSettings(const std::string& serverKeyName, bool serverKeyOpen);
    void StartPartnerLink(bool primary, const std::string& network, const std::string& port);
    void StartServers(const std::string& serverKeyName, bool serverKeyOpen);
    void ShutdownThreads();

    btl::BTLEventManager eventManager_;
    btl::BTLEvent* stopEvent_ = nullptr;
    std::unique_ptr<btl::BTLSignalWatch> quitSignals_;
    std::string configFolder_;
    std::string activeFile_;
    std::string archiveFolder_;
    std::string archiveCommentsFile_;
    std::string partnerAddress_ = "NOT_SET";
    bool faultTolerant_ = false;
    CServerState state_{this};
    std::unique_ptr<CActiveConfiguration> activeConfiguration_;
    std::unique_ptr<CConfigProviderConnections> providerConnections_;
    std::unique_ptr<CConfigFtolConnections> ftolConnections_;    // secondary only
    std::unique_ptr<CConfigServerFtolConnector> ftolConnector_;  // primary only
    std::unique_ptr<CEditableConfiguration> editableConfiguration_;
    std::unique_ptr<CConfigServerConnections> guiConnections_;
    std::atomic<CConfigServerConnections*> guiConnectionsView_{nullptr};
    std::unique_ptr<auditsrv::CAuditServerThread> auditServer_;
};
