#pragma once

// nvlhand::impl::CHandlerBaseImpl: does the work of CHandlerBase. It owns the handler's event
// loop, its configuration and data models and its links, and runs the life of the process:
// start logging, connect to the Configuration Server, apply the initial configuration and
// start the handler, tick once per timer period, obey the stop request, shut down and return
// the exit code.
//
// Threads: everything runs on the thread that constructs the object and calls Run.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLSignalWatch.h>
#include <Brantel/BTLWaitableTimer.h>
#include <HandlerFrame/AuditClient.h>
#include <HandlerFrame/ChainsAndPages.h>
#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/DataTransportHost.h>
#include <HandlerFrame/DataXactBuilder.h>
#include <HandlerFrame/FtolRawDataTransfer.h>
#include <HandlerFrame/FullTickManager.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/InputHandlerPersist.h>
#include <HandlerFrame/MpgEngine.h>
#include <HandlerFrame/VPIManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/FullTickUpdateTracker.h>
#include <PlexaroCore/StatusTracker.h>
#include <PlexaroCore/UpdateTracker.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChainHostAdapter.h"
#include "ConfigDecoder.h"
#include "ConfigEndpoint.h"
#include "DataStatusSync.h"
#include "HandlerConfigListener.h"
#include "HandlerEP.h"
#include "HandlerComponentFailover.h"
#include "HandlerFtolSettings.h"
#include "HandlerNotifier.h"
#include "InputPersistHostAdapter.h"
#include "LayerAllocationHook.h"
#include "LoggingHelper.h"
#include "PerformanceDataPublisher.h"
#include "StatusAndControlEP.h"
#include "StatsDriver.h"
#include "StatusToolEP.h"
#include "StatusToolNotifier.h"
#include "StatusToolSubMgr.h"
#include "TradeCaptureLoader.h"

namespace nvl::pagebuilder {
class CPageComposer;
}

namespace nvlhand::impl {

class COvrelSupport;

enum class ERunState {
    Stopped,
    Initialising,
    Starting,
    Running,
    Stopping,
    StopAcknowledged,
    ShuttingDown,
};

// The event loop of a handler: thread messages without a target go to the handler.
class CStoppingEvtMgr : public btl::BTLEventManager {
public:
    explicit CStoppingEvtMgr(CHandlerBase& base) : m_base(base) {}

protected:
    void OnWinMsg(btl::MSG* msg) override;

private:
    CHandlerBase& m_base;
};

class CHandlerBaseImpl : public btl::IBTLEventManagerSink,
                         public nvlstatus::IStatusTrackerIf,
                         public TClientConnector<CStatusAndControlEP>::Sink,
                         public nvldata::IDataChangeXact,
                         public IHandlerNotifierSink,
                         public IStatusToolXactSink,
                         public dxp::IDataTransportHost {
public:
    // Throws btl::BTLWTmrCreateException when the timer cannot be created.
    CHandlerBaseImpl(CHandlerBase& base, std::int32_t id, const char* name, std::uint32_t mode);
    ~CHandlerBaseImpl();
    CHandlerBaseImpl(const CHandlerBaseImpl&) = delete;
    CHandlerBaseImpl& operator=(const CHandlerBaseImpl&) = delete;

    int Run();
    void StopImpl(std::uint32_t ms);
    void ShutdownCompleteImpl();

    // Applies one publish of the Configuration Server (the initial image or a change).
    void ConfigXact(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                    const nvlcfg::CImageNotificationList* notifications);
    void AllocateLayers(nvldata::CHandler& handler);
    // Removes this handler (and its configured record sets) from the data model, once.
    void DestroyDataModel();

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

    // The status-and-control link (HandlerStatusLink.cpp).
    void OnConnectionStatus(TClientConnector<CStatusAndControlEP>& connector,
                            bool connected) override;
    void StatusAndControlOnWriteMsg(nvlstatus::CStatusProviderStatusDataCodec& codec);
    void RemoveStatusSubscriberSubscription(std::int32_t client);
    void OnStatusSubscription(nvlstatus::CStatusProviderStatusDataCodec& codec, std::int32_t client,
                              const HierarchyItemID& path, bool subscribe, bool members);
    void OnStatusImageRequest(nvlstatus::CStatusProviderStatusDataCodec& codec, std::int32_t client,
                              const HierarchyItemID& path);
    void SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                  const nvlstatus::CStatusXact& xact, ESendMsg kind) override;
    void OnStatusRemove(nvlstatus::CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(nvlstatus::CStatusDataItem& item,
                                 nvlstatus::CStatusDataItem& group) override;
    void OnStatusXactEnded(const nvlstatus::CStatusDataItem& item) override;
    void OnStatusAddSubItem(nvlstatus::CStatusDataItem& group,
                            nvlstatus::CStatusDataItem& member) override;
    CHandlerStatusManager& GetStatusManager() { return *m_statusManager; }
    // Whether a status subscriber watches the record's status item.
    bool IsStatusSubscriptionOpenForRecord(const nvlstatus::CStatusDataItem& item) const;

    // The "Kernel-StatusTool" link (HandlerStatusTool.cpp): the data-model image for a client
    // whose logon was accepted (add) or the end of its watches (remove); the pull of watched
    // records, one record per write notice; schema changes from the Status Tool notifier.
    void AnnounceStatusTool(std::int32_t client, bool add, const std::string& user,
                            nvldata::CStatusProviderDataCodec& codec);
    void StatusToolOnWriteMsg(nvldata::CStatusProviderDataCodec& codec);
    void SendStatusToolXact_(const std::vector<std::int32_t>& recipients,
                             const nvldata::CDataXact& xact) override;
    // A new link: the clients of the last one are gone.
    void ResetStatusToolClients();
    CStatusToolSubMgr* GetStatusToolSubMgr() { return m_statusToolSubMgr.get(); }

    // Record services of the Status Tool link (HandlerRecordServices.cpp). SubscribeRecord
    // answers the client itself (a failure is a negative response); the look-ups throw
    // nvlcmn::CNotFoundException for a missing name and keep what they appended until then.
    void SubscribeRecord(std::int32_t client, const std::string& handler,
                         const std::string& recordSet, const std::string& record, bool subscribe,
                         nvldata::CStatusProviderDataCodec& codec);
    void LookupRecordSources(const std::string& handler, const std::string& recordSet,
                             const std::string& record, nvldata::CRecordSourceMappingDetails& out);
    void LookupRecordDestinations(const std::string& handler, const std::string& recordSet,
                                  const std::string& record,
                                  nvldata::CRecordSourceMappingDetails& out);

    // The Kernel data link between handlers (HandlerDataLink.cpp, HandlerDataPull.cpp).
    // Sends this handler's image to a peer whose link came up (up) or notes it gone.
    void AnnounceHandler(std::int32_t handlerId, bool up, nvldata::CHandlerDataCodec& codec);
    // The pull: sends the next changed record that somebody receives.
    void HandlerOnWriteMsg(nvldata::CHandlerDataCodec& codec);
    // Applies a transaction received from a peer through the mapping engine.
    void ApplyData(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                   const nvldata::CDataXact& xact, std::uint32_t startTime);
    void SendHandlerXact_(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                          const nvldata::CDataXact& xact) override;
    void TryHandlerPull_() override;
    void PushHandlerXact_(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                          const nvldata::CDataXact& xact) override;
    // After a configuration transaction while running: the refreshes the Configuration Server
    // asked for, then images of record sets newly of interest to other handlers.
    void ProcessRefreshes(const nvlcfg::CImageNotificationList* notifications);
    // Builds into `xact` an added record set `recordSet` holding what handler `handlerId` is
    // interested in; false when that is nothing.
    bool CreateRecordSetRefreshXact(const std::string& recordSet, std::int32_t handlerId,
                                    nvldata::CDataXact& xact);
    // The own data model's transaction bracket: the end of one starts the pull.
    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData& data) override;
    // Whether `handlerId`'s data link is up and it has been sent this handler's image.
    bool IsHandlerReady(std::int32_t handlerId) const;
    CHandlerNotifier* GetHandlerNotifier() { return m_notifier.get(); }
    nvldata::utils::CUpdateTracker* GetUpdateTracker() { return m_updateTracker.get(); }

    CHandlerBase& GetBase() { return m_base; }
    const std::string& GetName() const { return m_name; }
    std::int32_t GetId() const { return m_id; }
    std::uint32_t GetMode() const { return m_mode; }
    std::uint64_t GetRawDataLayer() const { return m_rawDataLayer; }
    void SetRawDataLayer(std::uint64_t layer) { m_rawDataLayer = layer; }
    // Whether this handler sends data to others (input or both).
    bool IsSender() const {
        return (m_mode & (CHandlerBase::eModeInput | CHandlerBase::eModeBoth)) != 0;
    }
    ERunState GetRunState() const { return m_state; }
    bool IsLive() const { return m_live; }
    void SetLive(bool live) { m_live = live; }
    // Component failover and the Kernel's fault-tolerance activation (HandlerFailover.cpp).
    // The Kernel made this server live: activates the handler unless component failover
    // negotiates first.
    void OnFTOLActivation();
    // The handler becomes the live one of its pair.
    void ActivateAsPartner();
    void RunMakeLiveCommand();
    // The component failover settings changed while running: refused with an error line.
    void OnComponentFailoverEdited();
    // Trade capture (re)loaded from the handler's settings; the sink or null.
    void LoadTradeCaptureSink();
    ITradeCaptureSink* GetTradeCaptureSink() const { return m_tradeCapture.GetSink(); }
    bool IsComponentFailoverEnabled() const {
        return m_failover && m_failover->Logic().IsEnabled();
    }
    nvlcfg::CConfig& GetConfig() { return m_config; }
    nvldata::CData& GetData() { return m_data; }
    btl::BTLEventManager& GetEvtMgr() override { return m_evtMgr; }
    const CVPIManager& GetVPIManager() const override { return *m_vpiManager; }
    CVPIManager& GetVPIManager() { return *m_vpiManager; }
    CFullTickManager& GetFullTickManager() { return *m_fullTickManager; }
    // True when full-tick mode is off; otherwise whether the sending queue has room.
    bool GetFullTickQueueStatus();
    CHandlerStatusManager* GetHandlerStatusManager() override { return m_statusManager.get(); }
    nvldata::CHandler* GetHandler() override { return GetDataHandler(); }
    // The output data pipeline and the mapping engine (null when the handler has none).
    dxp::CDataTransport* GetDataTransport() { return m_transport.get(); }
    mpg::CMpgEngine* GetMappingEngine() { return m_mappingEngine.get(); }

    // Suspension (HandlerSuspension.cpp): the first three only switch the output data
    // pipeline; the commands also keep the handler's registry setting.
    void SuspendHandler(const nvldata::CHandler& handler, bool suspend);
    void SuspendRecordset(const nvldata::CRecordSet& recordSet, bool suspend);
    void SuspendRecord(const nvldata::CRecord& record, bool suspend);
    void SetHandlerSuspension(bool suspend);
    void RunHandlerSuspensionCommand(std::uint64_t option);
    void RunRecordSetSuspensionCommand(std::uint64_t option, nvldata::CRecordSet& recordSet);
    void RunRecordSuspensionCommand(std::uint64_t option, nvldata::CRecordSet& recordSet,
                                    nvldata::CRecord& record);
    // The status item of a record set (by its status ID property); null when it has none.
    nvlstatus::CStatusDataItem* RecordSetStatusItem(const nvldata::CRecordSet& recordSet);

    // Operator commands (HandlerCommands.cpp): audited, then run by the framework or passed
    // to the handler. A negative record-set ID and an empty record name address neither.
    void OnCommand(std::uint64_t command, std::uint64_t option,
                   const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                   std::int32_t recordSetId, const std::string& recordName);
    void RunProtoLogCommand(bool on);
    void RunLogLevelCommand(std::int32_t level);
    void RunLogFileSizeCommand(std::int32_t megabytes);
    nvlcfg::CHandler* GetConfigHandler();
    nvldata::CHandler* GetDataHandler();
    CHandlerBaseConfig& Config() { return m_baseConfig; }
    // The audit link's connector; null before the Kernel links open.
    nvlaudit::CAuditConnector* GetAuditConnector() { return m_auditConnector.get(); }
    const CLoggingHelper& GetLoggingHelper() const { return *m_loggingHelper; }
    const CHandlerFtolSettings& GetFtolSettings() const { return m_ftolSettings; }
    CConfigDecoder& GetConfigDecoder() { return *m_configDecoder; }
    // The Ovrel edition's part; null outside it.
    COvrelSupport* GetOvrel() { return m_ovrel.get(); }
    // The handler's one raw data transfer (null when it made none); ticked with the timer.
    std::unique_ptr<CFtolRawDataTransfer>& RawDataTransfer() { return m_rawTransfer; }

    // Chains and pages (HandlerChainsAndPages.cpp). The components exist from construction
    // until the handler leaves the data model; the calls after that do nothing or answer null.
    CChainsAndPages& GetChainsAndPages();
    CChainsAndPages* FindChainsAndPages() { return m_chainsAndPages.get(); }
    void EnableAutomaticPageStripping(bool enable);
    bool IsAutomaticPageStrippingEnabled() const { return m_autoPageStripping; }
    nvldata::CRecordSet* GetPageStrippingDestinationRecordSet(const nvldata::CRecordSet& source);
    void RegisterPageFormattingEngine(CPFSEngine* engine);
    void DeregisterPageFormattingEngine(CPFSEngine* engine);

    // Input persistence (HandlerPersistence.cpp). Creates, starts or stops the driver as the
    // handler's persistence settings say; a start while starting up restores the files left by
    // the last run, a later start begins new ones. The forwarders do nothing, or answer null,
    // without a driver.
    void ConfigureInputHandlerPersistence();
    void FinaliseInputHandlerPersistence();
    // The end of a configuration transaction: a driver still starting restores its records.
    void OnConfigXactCompleteForPersistence();
    void FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet);
    void FlushPersistentData(const nvldata::CRecordSet& recordSet);
    void ConsolidatePersistentData(nvldata::CRecordSet& recordSet, bool flag);
    unsigned char* GetRecordPersistData(const nvldata::CRecordSet& recordSet,
                                        const nvldata::CRecord& record);
    unsigned char* GetFieldDefPersistData(const nvldata::CRecordSet& recordSet,
                                          const nvldata::CFieldDef& fieldDef);
    unsigned char* GetFieldPersistData(const nvldata::CRecordSet& recordSet,
                                       const nvldata::CRecord& record,
                                       const nvldata::CFieldDef& fieldDef);
    void UpdateRecordSetPersistChecksum(const nvldata::CRecordSet& recordSet);
    void UpdateRecordPersistChecksum(const nvldata::CRecordSet& recordSet,
                                     const nvldata::CRecord& record);

private:
    void Init();
    bool InitLogging();
    void InitHandler();
    void ConnectConfig();
    void ConnectOther();
    void Disconnect();
    void TickConnectorsEtc();
    void ConnectHandlerData(unsigned int retryPeriodMs);
    void ConnectStatusTool(unsigned int retryPeriodMs);
    // One Status Tool update tracker per data layer of `handler`, filtered to watched records.
    void CreateStatusToolTrackers(nvldata::CHandler& handler);
    void DestroyStatusTool();
    bool HasPendingStatusToolUpdates() const;
    void TryStatusToolPull();
    // The mapping engine's source record for a local record; empty when it has none.
    std::string MappedSourceRecord(const std::string& recordSet, const std::string& source,
                                   const std::string& record) const;
    // The suspension stored in the handler's registry key, applied at start-up.
    void ApplyStoredSuspension();
    // Announcements whose interest could not be decided yet are retried on the timer.
    void RetryPendingAnnouncements();
    // The output data pipeline's part in a configuration transaction.
    void OnConfigXactApplied(bool initial);
    bool SendImage(std::int32_t handlerId, nvldata::CHandlerDataCodec& codec);
    // One record of the update tracker; true when it was sent.
    bool PullRecord(nvldata::CHandlerDataCodec& codec, std::uint32_t startTime);
    // Full-tick mode: queued updates, oldest first, each in its own message.
    void PullFullTick(nvldata::CHandlerDataCodec& codec);
    void WriteFullTickUpdate(const nvldata::utils::CRecordFullTickUpdate& update);
    void OnTimerTick();
    // A stop request: from the Kernel (SIGRTMIN with its sent tick and allowance) or a
    // termination signal (no allowance stated).
    void OnStopRequest(bool fromKernel, std::uint32_t sentTick, std::uint32_t allowedMs);
    void AuditCommand(std::uint64_t command, std::uint64_t option,
                      const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                      const nvldata::CRecordSet* recordSet, const std::string& recordName);
    void Subscribe(nvlstatus::CStatusDataItem& item, std::int32_t client);
    void Unsubscribe(nvlstatus::CStatusDataItem& item, std::int32_t client);
    // A record item gained a subscriber (its groups are built for the first) or lost its last
    // (the groups it was given go).
    void OnRecordItemSubscribed(nvlstatus::CStatusDataItem& item);
    void OnRecordItemUnwatched(nvlstatus::CStatusDataItem& item);
    void CreateRecordGroups(nvlstatus::CStatusDataItem& item);
    void RemoveRecordGroups(nvlstatus::CStatusDataItem& item);
    nvldata::CRecord* FindDataRecord(const nvlstatus::CStatusDataItem& item);
    void BuildGroupImage(nvlstatus::CStatusDataItem& group, std::int32_t client,
                         nvlstatus::CStatusXact& xact);

    CHandlerBase& m_base;
    std::int32_t m_id;
    std::string m_name;
    std::uint32_t m_mode;
    std::uint64_t m_rawDataLayer = CHandlerBase::c_nNoRawDataLayer;
    ERunState m_state = ERunState::Stopped;
    bool m_live = false;
    bool m_dataModelDestroyed = false;
    CHandlerBaseConfig m_baseConfig;
    std::uint32_t m_stopRequestedTick = 0;
    std::uint32_t m_stopAllowedMs = 0;

    // Declared before the event manager: the stop signals are blocked for this thread and
    // every later one while the handler object lives.
    btl::BTLScopedSignalBlock m_blockedSignals{SIGRTMIN, SIGTERM};
    btl::BTLSignalWatch m_stopSignal{SIGRTMIN, SIGTERM};
    CStoppingEvtMgr m_evtMgr;
    CChainHostAdapter m_chainHost{*this, m_base};
    std::unique_ptr<CChainsAndPages> m_chainsAndPages;
    bool m_autoPageStripping = false;
    btl::BTLWaitableTimer m_timer;
    nvlcfg::CConfig m_config;
    // A handler is the master of its data: its record sets get their IDs here.
    nvldata::CData m_data{true};
    nvlcfg::CHandler* m_configHandler = nullptr;
    nvldata::CHandler* m_dataHandler = nullptr;
    std::unique_ptr<nvldata::CConfigDataSync> m_configDataSync;
    std::unique_ptr<CLayerAllocationHook> m_layerHook;
    std::unique_ptr<CConfigDecoder> m_configDecoder;
    std::unique_ptr<CHandlerConfigListener> m_configListener;
    std::unique_ptr<CHandlerStatusManager> m_statusManager;
    std::unique_ptr<nvlstatus::CStatusTracker> m_statusTracker;
    std::unique_ptr<CDataStatusSync> m_statusSync;
    // The update statistics: started when the handler's status tree is first built.
    std::unique_ptr<CPerformanceDataPublisher> m_perfPublisher;
    std::unique_ptr<CStatsDriver> m_statsDriver;
    // Per status client, the items it is subscribed to.
    std::map<std::int32_t, std::set<nvlstatus::CStatusDataItem*>> m_statusSubscribers;
    // The records watched by at least one status subscriber, by address (an address cannot
    // dangle when the item goes with its record set), in order of first subscription.
    std::vector<HierarchyItemID> m_subscribedRecords;
    std::unique_ptr<CLoggingHelper> m_loggingHelper;
    CHandlerFtolSettings m_ftolSettings;
    std::unique_ptr<TClientConnector<CConfigEP>> m_configConnector;
    std::unique_ptr<nvlaudit::CAuditConnector> m_auditConnector;
    std::unique_ptr<TClientConnector<CStatusAndControlEP>> m_statusConnector;
    std::unique_ptr<TClientConnector<CHandlerEP>> m_handlerConnector;
    std::unique_ptr<TClientConnector<CStatusToolEP>> m_statusToolConnector;
    // The Status Tool's watches, their update trackers (index = data layer) and the schema
    // forwarder; created with the handler's layers, gone before the handler leaves the model.
    std::unique_ptr<CStatusToolSubMgr> m_statusToolSubMgr;
    std::unique_ptr<CStatusToolDataUpdateFilter> m_statusToolFilter;
    std::vector<std::unique_ptr<nvldata::utils::CUpdateTracker>> m_statusToolTrackers;
    std::unique_ptr<CStatusToolNotifier> m_statusToolNotifier;

    // The data link's state (input side).
    std::unique_ptr<CHandlerNotifier> m_notifier;
    std::unique_ptr<nvldata::utils::CUpdateTracker> m_updateTracker;
    std::unique_ptr<nvldata::utils::CFullTickUpdateTracker> m_fullTickTracker;
    std::map<std::int32_t, bool> m_handlerReady;
    std::set<std::int32_t> m_pendingAnnouncements;
    // Every transaction the data link builds is built here, one at a time.
    nvldata::CDataXact m_xact;
    CDataXactBuilderHandler m_xactBuilder;

    std::unique_ptr<CVPIManager> m_vpiManager;
    std::unique_ptr<CFullTickManager> m_fullTickManager;
    std::unique_ptr<mpg::CMpgEngine> m_mappingEngine;
    std::unique_ptr<dxp::CDataTransport> m_transport;
    // Builds the pages of a page-building handler (mode bit eModePageBuilding); left empty
    // otherwise. Reset before the handler leaves the data model.
    std::unique_ptr<nvl::pagebuilder::CPageComposer> m_pageComposer;
    CInputPersistHostAdapter m_persistHost{*this};
    // Reset before the handler leaves the data model.
    std::unique_ptr<ihpersist::CInputHandlerPersist> m_inputPersist;
    // Ovrel edition only; made before the configuration builds the records, gone with the links.
    std::unique_ptr<COvrelSupport> m_ovrel;
    // Made by the handler; gone with the links.
    std::unique_ptr<CFtolRawDataTransfer> m_rawTransfer;
    // Only when the installation allows component failover and runs as a fault-tolerant pair.
    std::unique_ptr<CHandlerComponentFailover> m_failover;
    // Declared last: the sink is released before anything it may use goes.
    CTradeCaptureLoader m_tradeCapture;
};

}  // namespace nvlhand::impl
