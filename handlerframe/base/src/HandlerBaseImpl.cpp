#include "HandlerBaseImpl.h"
#include "OvrelSupport.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLExceptionHandler.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStopRequest.h>

#include <Brantel/BTLTick.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <PageComposer/PageComposer.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <signal.h>

#include <UserAdmin/Permissions.h>
#include <ctime>
#include <vector>

namespace nvlhand::impl {

void CStoppingEvtMgr::OnWinMsg(btl::MSG* msg) {
    if (msg->target == nullptr) {
        m_base.OnTaskMessage(*msg);
    } else {
        btl::BTLEventManager::OnWinMsg(msg);
    }
}

CHandlerBaseImpl::CHandlerBaseImpl(CHandlerBase& base, std::int32_t id, const char* name,
                                   std::uint32_t mode)
    : m_base(base), m_id(id), m_name(name != nullptr ? name : ""), m_mode(mode), m_evtMgr(base) {
    m_statusManager = std::make_unique<CHandlerStatusManager>();
    m_statusTracker = std::make_unique<nvlstatus::CStatusTracker>(this, m_statusManager.get());
    m_statusSync = std::make_unique<CDataStatusSync>(m_data, *m_statusManager, m_base, m_name);
    m_perfPublisher =
        std::make_unique<CPerformanceDataPublisher>(m_data, *m_statusManager, m_evtMgr, m_name);
    m_statsDriver = std::make_unique<CStatsDriver>(m_data, *m_perfPublisher);
    // The counts reach the status tree once the handler has one; until then they are kept.
    m_loggingHelper =
        std::make_unique<CLoggingHelper>([this](std::int32_t warnings, std::int32_t errors) {
            m_statusManager->SetLogCounts(warnings, errors);
        });
    m_vpiManager = std::make_unique<CVPIManager>(&m_base);
    m_fullTickManager = std::make_unique<CFullTickManager>(&m_base);
    m_evtMgr.EnableWinMsgMultiplexing();
    Init();
}

CHandlerBaseImpl::~CHandlerBaseImpl() {
    m_data.GetChangeNotifier().DeregisterXact(*this);
    m_evtMgr.UnregisterObject(&m_timer);
    m_evtMgr.UnregisterObject(&m_stopSignal);
    nvllog::CLoggingProc::DestroyInstance();
    nvl::permissions::DestroyUserConfig();
    m_evtMgr.UnregisterObject(&m_loggingHelper->GetEvent());
    m_statusConnector.reset();
    m_statusToolConnector.reset();
    m_auditConnector.reset();
    m_configConnector.reset();
    DestroyDataModel();
    m_transport.reset();
    m_mappingEngine.reset();
    m_configListener.reset();
    m_configDecoder.reset();
    m_configDataSync.reset();
    m_layerHook.reset();
}

void CHandlerBaseImpl::Init() {
    m_evtMgr.RegisterObject(&m_loggingHelper->GetEvent(), m_loggingHelper.get());
    nvllog::CLoggingProc::Instance()->Start(m_name.c_str(), &m_evtMgr, m_loggingHelper.get());
    m_layerHook = std::make_unique<CLayerAllocationHook>(
        m_data, m_name, [this](nvldata::CHandler& handler) { AllocateLayers(handler); });
    m_configDataSync = std::make_unique<nvldata::CConfigDataSync>(m_config, m_data, false);
    m_configDecoder = std::make_unique<CConfigDecoder>(m_config, m_data);
    m_chainsAndPages = std::make_unique<CChainsAndPages>(m_chainHost, &m_evtMgr);
    m_pageComposer = std::make_unique<nvl::pagebuilder::CPageComposer>();
    m_configListener = std::make_unique<CHandlerConfigListener>(*this, m_config);
    if (IsSender())
        m_notifier = std::make_unique<CHandlerNotifier>(*this, m_config, m_data, m_name);
    if ((m_mode & (CHandlerBase::eModeOutput | CHandlerBase::eModeBoth)) != 0) {
        m_mappingEngine =
            std::make_unique<mpg::CMpgEngine>(m_config, m_data, CHandlerBase::GetInputLayer(),
                                              (m_mode & CHandlerBase::eModeDeferredRemoval) != 0);
    }
    // The pipeline listens to the models before the base's own listeners, so that a
    // transaction's layer-0 output exists when the base hears the transaction end.
    m_transport = std::make_unique<dxp::CDataTransport>(
        *this, m_config, m_data, CHandlerBase::GetInputLayer(), CHandlerBase::GetOutputLayer());
    if ((m_mode & CHandlerBase::eModeInput) != 0) m_data.SetXactAutoLatencyPeriod(1000);
    m_evtMgr.RegisterObject(&m_timer, this);
    m_evtMgr.RegisterObject(&m_stopSignal, this);
    m_data.GetChangeNotifier().RegisterXact(*this);
}

bool CHandlerBaseImpl::InitLogging() {
    bool started = false;
    if (!btl::IsLoggingInitialized()) {
        btl::InitializeLoggingDir(m_name.c_str(), false, nvlconst::GetFileLocationLogs().c_str(),
                                  false, false);
        started = true;
    }
    const std::string keyPath = nvlconst::GetHandlerRegKey(m_name);
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, keyPath);
        std::uint32_t size = 0;
        if (key.ReadDWORD(size, "LogSize") && size != 0) btl::SetMaxLogSize(size);
        std::string levelName;
        std::uint32_t level = 0;
        if (key.ReadString(levelName, "LogLevel") && !levelName.empty()) {
            btl::SetLoggingLevelStr(levelName.c_str());
        } else if (key.ReadDWORD(level, "LogLevel") && level != 0) {
            btl::SetLoggingLevel(static_cast<int>(level));
        }
        std::uint32_t proto = 0;
        if (key.ReadDWORD(proto, "LogProto") && proto != 0) btl::SetProtoLogging(true);
    } catch (const std::exception& error) {
        btl::LogWarn(
            "Unable to open handler registry key (%s) - using default logging settings (%s)",
            keyPath.c_str(), error.what());
        try {
            btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, keyPath, true, true);
            key.WriteDWORD(3000000, "LogSize");
            key.WriteDWORD(4, "LogLevel");
            key.WriteDWORD(0, "LogProto");
        } catch (const std::exception& failure) {
            btl::LogErr("Failed to create handler registry key (%s) - %s", keyPath.c_str(),
                        failure.what());
        }
    }
    return started;
}

int CHandlerBaseImpl::Run() {
    const bool startedLogging = InitLogging();
    btl::BTLInitializeMinidumpSupport(m_name.c_str(), nullptr, false,
                                      nvlconst::GetFileLocationLogs().c_str());
    int result = -1;
    m_state = ERunState::Initialising;
    try {
        const std::int32_t period = static_cast<std::int32_t>(m_baseConfig.timerPeriod_ms);
        m_timer.Set(-static_cast<std::int64_t>(period) * 10000, period, false);
        btl::LogInfo("Handler [%s] starting up...", m_name.c_str());
        m_state = ERunState::Starting;
        if (nvlconst::IsNuvolarOvrel())
            m_ovrel = std::make_unique<COvrelSupport>(m_base, m_data, m_evtMgr, m_mode,
                                                      m_ftolSettings.GetPartner());
        ConnectConfig();
        result = m_evtMgr.Run();
        btl::LogInfo("Handler shutdown...");
        m_state = ERunState::ShuttingDown;
        m_base.OnShutdown();
        Disconnect();
        m_tradeCapture.Unload();
        m_timer.Cancel();
        m_state = ERunState::Stopped;
        btl::LogInfo("Handler stopped (return code %d)", result);
    } catch (const std::exception& error) {
        btl::LogFatal("Handler terminated due to unhandled exception: %s", error.what());
    } catch (...) {
        btl::LogFatal("Handler terminated due to unhandled exception: %s", "unknown exception");
    }
    if (startedLogging) btl::ShutdownLogging();
    return result;
}

void CHandlerBaseImpl::InitHandler() {
    try {
        nvlcfg::CHandler& handler = m_config.Handlers().GetByName(m_name);
        const std::int32_t configuredId =
            handler.Properties().GetPropertyLong(nvlcfg::CHandler::rt_HandId);
        if (configuredId == m_id) {
            btl::LogInfo("Handler ID [%d] confirmed.", m_id);
        } else {
            btl::LogErr(
                "Handler ID in retrieved configuration (%d) does not match startup handler ID "
                "(%d). Switching to handler ID in configuration.",
                configuredId, m_id);
            m_id = configuredId;
        }
        m_mode = static_cast<std::uint32_t>(
            handler.Properties().GetPropertyLong(nvlcfg::CHandler::rt_Type));
        m_ftolSettings.ApplyPipePorts(handler);
        if (m_ftolSettings.IsComponentFailover() && m_ftolSettings.IsFaultTolerant()) {
            if (!m_failover) m_failover = std::make_unique<CHandlerComponentFailover>(*this, m_base);
            m_failover->Configure(handler, m_state == ERunState::Starting);
        }
        if (m_statusManager->GetStatusRoot() == nullptr) {
            m_perfPublisher->Start();
            m_statusManager->InitialiseHandlerItem(
                static_cast<std::uint64_t>(m_id), 1, 0, (m_mode & CHandlerBase::eModeOutput) != 0,
                (m_mode & CHandlerBase::eModeManagedProcess) != 0);
            m_base.OnSetHandlerControlID(*m_statusManager->GetStatusRoot());
            if (nvldata::CHandler* own = GetDataHandler()) m_statusSync->CreateItems(*own);
            m_statusManager->SetLogCounts(m_loggingHelper->GetWarningCount(),
                                          m_loggingHelper->GetErrorCount());
        }
    } catch (const std::exception& error) {
        btl::LogFatal("Unable to retrieve handler ID/flags (for handler '%s') - %s", m_name.c_str(),
                      error.what());
        return;
    }
    if (m_pageComposer && (m_mode & CHandlerBase::eModePageBuilding) != 0 &&
        GetConfigHandler() != nullptr && GetDataHandler() != nullptr) {
        btl::LogInfo("Setting up page building.");
        m_pageComposer->Initialise(*GetConfigHandler(), *GetDataHandler(), false);
        btl::LogInfo("Completed page building setup.");
    }
    LoadTextSettingsFromRegistry();
    LoadTradeCaptureSink();
    btl::LogInfo("Initializing handler...");
    m_base.OnStartup();
    if (m_fullTickManager->IsEnabled() && (m_mode & CHandlerBase::eModeInput) != 0 &&
        GetDataHandler() != nullptr) {
        m_fullTickTracker = std::make_unique<nvldata::utils::CFullTickUpdateTracker>(
            *GetDataHandler(), CHandlerBase::GetOutputLayer(),
            m_fullTickManager->GetMaximumQueueLength());
    }
    // Status clients log on against the installation's users.
    nvl::permissions::ReadUserConfig(m_evtMgr, nullptr);
    btl::LogInfo("Opening kernel connections...");
    m_state = ERunState::Running;
    ConnectOther();
    if (m_failover) {
        m_failover->CreateStatusItems(*m_statusManager);
        m_failover->Connect(m_name, m_ftolSettings, m_evtMgr);
    }
    // Without a fault-tolerant pair the handler is live from the start; in a pair it waits
    // for the fault-tolerance machinery to activate it.
    if (!m_ftolSettings.IsFaultTolerant()) {
        btl::LogInfo("Activating handler...");
        m_live = true;
        m_base.OnActivate(0);
        if (m_ovrel) m_ovrel->OnActivated();
    }
    ApplyStoredSuspension();
}

void CHandlerBaseImpl::AllocateLayers(nvldata::CHandler& handler) {
    handler.AllocateLayer("Outgoing Data");
    handler.AllocateLayer("Incoming Data");
    m_base.OnAllocateHandlerDataLayers(handler);
    if (IsSender() && !m_updateTracker)
        m_updateTracker = std::make_unique<nvldata::utils::CUpdateTracker>(
            handler, CHandlerBase::GetOutputLayer());
    CreateStatusToolTrackers(handler);
    if (!m_statusToolNotifier)
        m_statusToolNotifier = std::make_unique<CStatusToolNotifier>(*this, m_data);
}

void CHandlerBaseImpl::DestroyDataModel() {
    if (m_dataModelDestroyed) return;
    m_perfPublisher.reset();
    m_pageComposer.reset();
    m_chainsAndPages.reset();
    m_notifier.reset();
    m_fullTickTracker.reset();
    m_updateTracker.reset();
    DestroyStatusTool();
    nvldata::CScopedDataXact scope(m_data, nvldata::CDataXactInfo::type_ConfigChange, true);
    m_inputPersist.reset();
    try {
        if (nvldata::CHandler* handler = m_data.Handlers().FindByName(m_name)) {
            std::vector<std::string> configured;
            for (auto it = handler->RecordSets().begin(); it != handler->RecordSets().end(); ++it) {
                if (m_configDecoder->GetConfigRecordSet(*it) != nullptr) {
                    configured.push_back(it->GetName());
                }
            }
            for (const std::string& name : configured) handler->RecordSets().Remove(name);
            m_data.Handlers().Remove(m_name);
        }
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to remove Handler from Data Model - %s", error.what());
    }
    m_configHandler = nullptr;
    m_dataHandler = nullptr;
    m_dataModelDestroyed = true;
}

nvlcfg::CHandler* CHandlerBaseImpl::GetConfigHandler() {
    if (m_configHandler == nullptr) m_configHandler = m_config.Handlers().FindByName(m_name);
    return m_configHandler;
}

nvldata::CHandler* CHandlerBaseImpl::GetDataHandler() {
    if (m_dataHandler == nullptr) m_dataHandler = m_data.Handlers().FindByName(m_name);
    return m_dataHandler;
}

bool CHandlerBaseImpl::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == &m_timer) {
        OnTimerTick();
    } else if (object == &m_stopSignal) {
        std::uint32_t sentTick = 0;
        std::uint32_t allowedMs = 0;
        btl::DecodeStopRequest(m_stopSignal.GetLastValue(), sentTick, allowedMs);
        OnStopRequest(m_stopSignal.GetLastSignal() == SIGRTMIN, sentTick, allowedMs);
    }
    return true;
}

void CHandlerBaseImpl::OnTimerTick() {
    if (m_state == ERunState::Stopping &&
        btl::TickDiff(btl::GetTickCount(), m_stopRequestedTick) >= m_stopAllowedMs) {
        btl::LogWarn("Handler did not acknowledge shutdown after %d ms: stopping now anyway.",
                     static_cast<int>(m_stopAllowedMs));
        m_state = ERunState::StopAcknowledged;
        m_evtMgr.Stop();
        return;
    }
    TickConnectorsEtc();
    if (m_state == ERunState::Running) {
        m_tradeCapture.TimerTick();
        m_base.OnTimerTick();
        if (m_chainsAndPages) m_chainsAndPages->OnTimerTick();
        if (m_inputPersist) m_inputPersist->DoTimerWork();
        if (m_pageComposer) m_pageComposer->OnTimerTick();
        RetryPendingAnnouncements();
        if (m_failover) m_failover->OnTimerTick();
    }
}

void CHandlerBaseImpl::OnStopRequest(bool fromKernel, std::uint32_t sentTick,
                                     std::uint32_t allowedMs) {
    if (!fromKernel) {
        // A termination signal states no allowance: the handler takes its own.
        StopImpl(CHandlerBase::c_dwShutdownTimeout);
        return;
    }
    const std::uint32_t elapsed = btl::TickDiff(btl::GetTickCount(), sentTick);
    const std::uint32_t remaining = elapsed + 500 < allowedMs ? allowedMs - elapsed - 500 : 0;
    btl::LogInfo(
        "Received STOP request from Kernel (sent %d ms ago).  Attempting clean shutdown within "
        "%d ms.",
        static_cast<int>(elapsed), static_cast<int>(remaining));
    StopImpl(remaining);
}

void CHandlerBaseImpl::StopImpl(std::uint32_t ms) {
    if (m_failover && m_state != ERunState::Stopping) m_failover->Logic().OnStopRequested();
    m_state = ERunState::Stopping;
    m_stopRequestedTick = btl::GetTickCount();
    m_stopAllowedMs = ms;
    btl::LogInfo("Shutdown initiated - handler requested to stop within %d ms",
                 static_cast<int>(ms));
    m_base.OnStopRequested(ms);
}

void CHandlerBaseImpl::ShutdownCompleteImpl() {
    m_state = ERunState::StopAcknowledged;
    m_evtMgr.Stop();
}

}  // namespace nvlhand::impl
