#include "ConfigService.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLExceptionHandler.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPath.h>
#include <Brantel/BTLProcessUtils.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLThread.h>
#include <ConfigAudit/AuditServerThread.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <UserAdmin/Permissions.h>
#include <XmlConfigStore/XMLPlatformInitializer.h>

#include <signal.h>

#include <cstdarg>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "ActiveConfiguration.h"
#include "ConfigServerConnections.h"
#include "EditableConfiguration.h"
#include "FtolConnections.h"
#include "FtolEndpoint.h"
#include "ProviderConnections.h"
#include "ServiceExceptions.h"
#include "ThreadShutdown.h"

namespace {

const char* const c_missingKeyLine = "Unable to open registry key [%s]. Running with defaults.";

// Opens a key below HKEY_LOCAL_MACHINE for reading; a missing key is logged and gives nothing.
std::optional<btl::BTLRegistryKey> OpenKeyOrDefaults(const std::string& name) {
    try {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, name);
    } catch (const btl::RegException&) {
        btl::LogInfo(c_missingKeyLine, name.c_str());
        return std::nullopt;
    }
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A start-up failure's text from a printf format.
[[noreturn]] __attribute__((format(printf, 1, 2))) void ThrowInitialise(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    btl::VFormatString(text, format, args);
    va_end(args);
    throw ServiceInitialiseException(text);
}

// The System Manager's marker for a fast shutdown, in the run folder.
bool IsAcceleratedShutdown() {
    const char* run = std::getenv("PLEXARO_RUN");
    std::string folder;
    if (run != nullptr && run[0] != '\0') {
        folder = run;
    } else {
        folder = btl::GetInstallRootPath();
        if (folder == "/") folder.clear();
        folder += "/run";
    }
    std::error_code error;
    return std::filesystem::exists(folder + "/NVL4ThreadPoolAccelShutdown", error);
}

void DestroySingletons() {
    nvl::permissions::DestroyUserConfig();
    CHcdManager::DestroyInstance();
    CXMLPlatformInitializer::DestroyInstance();
    nvlconst::DestroyInstance();
}

}  // namespace

CServerState& CServerState::Instance() {
    return CConfigService::Instance().GetServerState();
}

CConfigService& CConfigService::Instance() {
    static CConfigService service;
    return service;
}

CConfigService::CConfigService() = default;

CConfigService::~CConfigService() {
    if (quitSignals_) eventManager_.UnregisterObject(quitSignals_.get());
    ftolConnector_.reset();
    ftolConnections_.reset();
    guiConnectionsView_.store(nullptr);
    guiConnections_.reset();
    auditServer_.reset();
    providerConnections_.reset();
    editableConfiguration_.reset();
    state_.SetActiveConfiguration(nullptr);
    activeConfiguration_.reset();
}

bool CConfigService::ServiceInitialise() {
    const std::string& logName = nvlconst::GetConfigServerLogName();
    const std::string& logs = nvlconst::GetFileLocationLogs();
    btl::InitializeLoggingDir(logName.c_str(), false, logs.c_str(), false, false);
    btl::SetLoggingLevel(5);
    btl::LogInfo("Initialising Plexaro Configuration service.");
    btl::BTLInitializeMinidumpSupport(logName.c_str(), nullptr, true, logs.c_str());
    try {
        // The process-wide singletons: the XML library, then the handler class definitions.
        CXMLPlatformInitializer::Instance();
        CHcdManager::Instance();
        // The users, for logons on the status link; the file is watched for changes.
        nvl::permissions::ReadUserConfig(eventManager_, nullptr);
        ReadSettings();
        btl::LogInfo("Completed initialisation of Plexaro Configuration service.");
        return true;
    } catch (const std::exception& e) {
        btl::LogErr("%s", e.what());
    } catch (...) {
        btl::LogErr("Uncaught exception in CConfigService::ServiceInitialise().");
    }
    // Written as an error entry: a fatal entry would end the process with the crash code, and
    // the supervisor must see the "failed to initialise" code so that it does not restart us.
    btl::LogErr("Initialisation of Plexaro Configuration service failed.");
    // Threads started before the failure must not outlive what they use.
    ShutdownThreads();
    DestroySingletons();
    return false;
}

void CConfigService::ReadSettings() {
    const std::string& serverKeyName = nvlconst::GetConfigServerBaseRegKey();
    std::optional<btl::BTLRegistryKey> serverKey = OpenKeyOrDefaults(serverKeyName);

    std::string logLevel = "Normal";
    if (serverKey) serverKey->ReadString(logLevel, "LogLevel");
    if (!btl::SetLoggingLevelStr(logLevel.c_str())) {
        ThrowInitialise("Unknown log level registry key [%s].", logLevel.c_str());
    }
    uint32_t logProto = 0;
    if (serverKey) serverKey->ReadDWORD(logProto, "LogProto");
    btl::SetProtoLogging(logProto == 1);

    // A relative folder is taken from the program's own folder, never the current one.
    std::string folder = "../config";
    if (serverKey) serverKey->ReadString(folder, "Folder");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::string configFolder;
    btl::BTLPath::GetAbsoluteDirectoryPath(folder, configFolder);
    if (!btl::BTLPath::Expand(configFolder)) {
        ThrowInitialise("Configuration file path [%s] is invalid.", folder.c_str());
    }
    if (configFolder.empty() || configFolder.back() != '/') configFolder += '/';
    configFolder_ = configFolder;
    btl::LogInfo("Configuration files are located at [%s].", configFolder_.c_str());

    activeFile_ = configFolder_ + "active.xml";
    if (!btl::BTLPath::Expand(activeFile_)) {
        ThrowInitialise("Active configuration file path [%s] is invalid.", activeFile_.c_str());
    }

    archiveFolder_ = configFolder_ + "archive";
    std::error_code error;
    std::filesystem::create_directories(archiveFolder_, error);
    if (error || !std::filesystem::is_directory(archiveFolder_)) {
        ThrowInitialise("Unable to create configuration folder [%s].", configFolder_.c_str());
    }
    archiveCommentsFile_ = archiveFolder_ + "/comments.txt";

    ReadFaultToleranceSettings(serverKeyName, serverKey.has_value());
    StartServers(serverKeyName, serverKey.has_value());
}

void CConfigService::StartServers(const std::string& serverKeyName, bool serverKeyOpen) {
    activeConfiguration_ = CActiveConfiguration::Create(configFolder_, activeFile_, faultTolerant_);
    state_.SetActiveConfiguration(activeConfiguration_.get());
    editableConfiguration_ = CEditableConfiguration::Create();

    std::string listenOn = nvlconst::GetConfigServerDefaultServerAddress();
    if (serverKeyOpen)
        btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, serverKeyName)
            .ReadString(listenOn, nvlconst::GetConfigServerRegValueServerAddress());
    btl::BTLIpcAddress address;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(listenOn, address, false)) {
        ThrowInitialise("Unable to parse Provider listen protocol address [%s].", listenOn.c_str());
    }
    providerConnections_ = std::make_unique<CConfigProviderConnections>(*activeConfiguration_);
    providerConnections_->StartListening(listenOn, 0);
    btl::LogInfo("Listening for Kernel/Handler connections on [%s].", listenOn.c_str());
    StartGuiListening();
}

void CConfigService::StartGuiListening() {
    const std::string& serverKeyName = nvlconst::GetConfigServerBaseRegKey();
    std::string listenOn = "tcp::" + nvlconst::GetConfigServerDefaultGuiPort();
    if (std::optional<btl::BTLRegistryKey> serverKey = OpenKeyOrDefaults(serverKeyName))
        serverKey->ReadString(listenOn, nvlconst::GetConfigServerRegValueGuiAddress());
    btl::BTLIpcAddress address;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(listenOn, address, true)) {
        ThrowInitialise("Unable to parse GUI listen protocol address [%s].", listenOn.c_str());
    }
    guiConnectionsView_.store(nullptr);
    guiConnections_.reset();
    // Kept only once it listens, so that shutdown never stops a thread that did not start.
    auto server = std::make_unique<CConfigServerConnections>();
    server->StartListening(listenOn, 0);
    guiConnections_ = std::move(server);
    guiConnectionsView_.store(guiConnections_.get());
    btl::LogInfo("Listening for Config GUI connections on [%s].", listenOn.c_str());
}

void CConfigService::ReadFaultToleranceSettings(const std::string& serverKeyName,
                                                bool serverKeyOpen) {
    const std::string& shellKeyName = nvlconst::GetShellBaseRegKey();
    std::optional<btl::BTLRegistryKey> shellKey = OpenKeyOrDefaults(shellKeyName);
    uint32_t faultTolerant = 0;
    if (shellKey) shellKey->ReadDWORD(faultTolerant, "FaultTolerant");
    faultTolerant_ = faultTolerant == 1;
    if (!faultTolerant_) return;

    std::string network;
    std::string port = "9402";
    uint32_t primary = 1;
    if (shellKey) {
        shellKey->ReadString(network, "FaultTolerantNetwork");
        shellKey->ReadDWORD(primary, "FaultTolerantPrimary");
        shellKey->ReadString(partnerAddress_, "FaultTolerantPartner");
    }
    network = Trimmed(network);
    if (serverKeyOpen)
        btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, serverKeyName)
            .ReadString(port, "FaultTolerantPort");
    if (primary == 1 && partnerAddress_ == "NOT_SET") {
        ThrowInitialise(
            "Please provide our FTOL partner connection in the registry at [%s] setting the "
            "address in value [%s].",
            shellKeyName.c_str(), "FaultTolerantPartner");
    }
    StartPartnerLink(primary == 1, network, port);
}

void CConfigService::StartPartnerLink(bool primary, const std::string& network,
                                      const std::string& port) {
    if (primary) {
        const std::string address = "tcp:" + partnerAddress_ + ":" + port;
        btl::LogInfo("Will attempt Fault Tolerant Partner connection on [%s].", address.c_str());
        ftolConnector_ = std::make_unique<CConfigServerFtolConnector>(eventManager_, address);
    } else {
        const std::string address = "tcp:" + network + ":" + port;
        ftolConnections_ = std::make_unique<CConfigFtolConnections>(partnerAddress_);
        ftolConnections_->StartListening(address, 0);
        btl::LogInfo("Listening for Fault Tolerant Partner connections on [%s].", address.c_str());
    }
}

void CConfigService::MainLoop(btl::BTLEvent& stopEvent) {
    // Every audited action of the system reaches the audit logs through this server; the
    // Configuration Server goes on without it when it cannot start.
    try {
        auditServer_ = std::make_unique<auditsrv::CAuditServerThread>(&IsAcceleratedShutdown);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to start the Audit Server - %s", e.what());
    }
    stopEvent_ = &stopEvent;
    eventManager_.RegisterObject(stopEvent_, this);
    quitSignals_ = std::make_unique<btl::BTLSignalWatch>(std::initializer_list<int>{SIGTERM});
    eventManager_.RegisterObject(quitSignals_.get(), this);
    try {
        eventManager_.Run();
        btl::LogInfo("Received stop event for Configuration Service.");
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown by eventManager.Run() in CConfigService::MainLoop(): [%s]",
                    e.what());
    } catch (...) {
        btl::LogErr(
            "Unhandled exception thrown by eventManager.Run() in CConfigService::MainLoop().");
    }
    eventManager_.UnregisterObject(quitSignals_.get());
    quitSignals_.reset();
    eventManager_.UnregisterObject(stopEvent_);
    stopEvent_ = nullptr;
    ShutdownThreads();
    auditServer_.reset();
    btl::LogInfo("Closing Configuration Service.");
    DestroySingletons();
}

void CConfigService::ShutdownThreads() {
    // A fast shutdown is under way while the System Manager's marker exists.
    const bool accelerated = IsAcceleratedShutdown();
    const uint32_t configurationGrace = accelerated ? 5000 : 50000;
    const uint32_t serverGrace = accelerated ? 5000 : 30000;
    // The configuration threads write on the links that the connection servers own: they end
    // before the servers release those links, so no write meets a link being destroyed.
    std::vector<ThreadStopEntry> configurations;
    if (activeConfiguration_)
        configurations.push_back({activeConfiguration_.get(), configurationGrace});
    if (editableConfiguration_)
        configurations.push_back({editableConfiguration_.get(), configurationGrace});
    std::vector<ThreadStopEntry> servers;
    if (providerConnections_) servers.push_back({providerConnections_.get(), serverGrace});
    if (guiConnections_) servers.push_back({guiConnections_.get(), serverGrace});
    if (ftolConnections_) servers.push_back({ftolConnections_.get(), serverGrace});
    StopThreadsWithinGrace(configurations);
    StopThreadsWithinGrace(servers);
    ftolConnector_.reset();
    ftolConnections_.reset();
    guiConnectionsView_.store(nullptr);
    guiConnections_.reset();
    providerConnections_.reset();
    editableConfiguration_.reset();
    state_.SetActiveConfiguration(nullptr);
    activeConfiguration_.reset();
}

void CConfigService::RequestServiceStop() {
    if (stopEvent_ != nullptr) stopEvent_->Set();
}

bool CConfigService::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    // Both the stop event and the quit request end the main loop.
    if (object == stopEvent_ || object == quitSignals_.get()) eventManager_.Stop();
    return true;
}
