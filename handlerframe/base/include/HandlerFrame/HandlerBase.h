#pragma once

// nvlhand::CHandlerBase: the base class of every handler program.
//
// A handler program derives its handler class from CHandlerBase, constructs one object of it
// in main, calls Run and returns Run's result as its exit code. The base takes the handler ID
// and name from the command line, reads its registry settings, opens its logging, connects to
// the Configuration Server, applies the configuration it receives, and runs the event loop
// until a stop request (SIGRTMIN from the Kernel, or SIGTERM) has been acknowledged or its time
// has run out. The derived class customises the framework through the virtual operations
// below; all but OnStopRequested have an empty or neutral body.
//
// Threads: construct the object on the main thread before any other thread starts (the stop
// signals are blocked for the threads started later). Run, every virtual operation and every
// other member run on that thread.
//
// Exit codes: 0 after a clean stop; 57005 after a fatal log entry; 44013 after an abort log
// entry; -1 when an exception ended Run while fatal logging is suppressed. A process keeps the
// low byte (173, 237, 255).

#include <Brantel/BTLMessageQueue.h>
#include <PlexaroCore/HierarchyItem.h>
#include <PlexaroCore/StatusLinkMsgs.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace btl {
class BTLEventManager;
class BTLIpcAddress;
}  // namespace btl
namespace nvlcfg {
class CConfig;
class CHandler;
class CRecordSet;
class CRecord;
}  // namespace nvlcfg
namespace nvldata {
class CData;
class CHandler;
class CRecordSet;
class CRecord;
class CFieldDef;
class CField;
}  // namespace nvldata

namespace nvlstatus {
class CStatusDataItem;
}
namespace ovrel {
class ITagData;
struct RecordStatus;
enum QueryRecordStatusResult : std::int32_t;
enum EOutputHandlerState : std::int32_t;
class COvrelStatusData;
class COvrelStatusPage;
}  // namespace ovrel
class CPFSEngine;
class CPFSConfigDef;
class ITradeCaptureSink;

namespace nvlhand {

struct ChainConfig;
class RecordSetCfg;
class IChainCustomiser;
class CHandlerStatusManager;
class CVPIManager;
class CFullTickManager;
class CFtolRawDataTransfer;
class IFtolRawDataTransferSendSink;

namespace impl {
class CHandlerBaseImpl;
}

// The period of the handler timer; set before Run.
struct CHandlerBaseConfig {
    std::uint32_t timerPeriod_ms = 1000;
};

class CHandlerBase {
public:
    // Milliseconds a handler allows itself when it is stopped without a stated allowance.
    static const std::uint32_t c_dwShutdownTimeout;

    // Mode word bits (the handler type).
    enum EModeBits : std::uint32_t {
        eModeInput = 0x1,
        eModeOutput = 0x2,
        eModeBoth = 0x4,
        eModeDeferredRemoval = 0x400,
        eModeManagedProcess = 0x20000,
        eModeFtolPipes = 0x100000,
        eModeComponentFailover = 0x8000000,
        eModePageBuilding = 0x10000000,
    };

    // Reads the process's command line: argument 1 the handler ID (decimal; anything else
    // gives 0), argument 2 the name; with fewer arguments ID 0 and name "Unknown".
    explicit CHandlerBase(std::int32_t mode);
    CHandlerBase(std::int32_t id, const char* name, std::int32_t mode);
    virtual ~CHandlerBase();
    CHandlerBase(const CHandlerBase&) = delete;
    CHandlerBase& operator=(const CHandlerBase&) = delete;

    // The whole life of the process; returns the exit code.
    int Run();

    const std::string& GetHandlerName() const;
    // The start-up ID, or the configured one once the configuration has confirmed it.
    std::int32_t GetHandlerId() const;
    std::uint32_t GetMode() const;
    nvlcfg::CConfig& GetConfigModel();
    nvldata::CData& GetDataModel();
    btl::BTLEventManager& GetEvtMgr();
    // This handler's items, looked up by name and kept; null before the configuration holds
    // them.
    nvlcfg::CHandler* GetConfigHandler();
    nvldata::CHandler* GetHandler();
    // The configuration item behind a data-model item; null when there is none (a dynamic
    // record). The answer is kept on the data item until the configuration loses or renames an
    // item.
    nvlcfg::CRecordSet* GetConfigRecordSet(const nvldata::CRecordSet& recordSet);
    nvlcfg::CRecord* GetConfigRecord(const nvldata::CRecord& record);
    // The framework's decoded settings of one of the configuration's record sets (page
    // formatting, page stripping, residual), made on first use and kept up to date with the
    // configuration; valid until the record set is removed or renamed.
    const RecordSetCfg& GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet);

    bool IsInputHandler() const;
    bool IsOutputHandler() const;
    bool IsHandlerActivated() const;
    // This handler of a fault-tolerant pair fails over by itself (configured and allowed).
    bool IsComponentFailoverEnabled() const;
    // The trade-capture sink that the handler's configuration names; null when there is none
    // (or it could not be loaded). Valid until the next configuration change.
    ITradeCaptureSink* GetTradeCaptureSink();
    // True while starting up and while running (not once a stop was requested).
    bool IsInRunningState() const;

    // The data fault-tolerance role: 'N' not a fault-tolerant pair, 'P' primary, 'S' secondary.
    enum EFtolMode : char { eFtolNone = 'N', eFtolPrimary = 'P', eFtolSecondary = 'S' };
    EFtolMode GetFtolMode() const;
    // The address of fault-tolerance pipe `index`, and whether this instance accepts it (the
    // secondary does). False outside a fault-tolerant pair, without the pipe bit in the mode
    // word, or when the handler has no such pipe.
    bool GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& secondary, std::size_t index) const;

    static constexpr std::uint64_t GetInputLayer() { return 1; }
    static constexpr std::uint64_t GetOutputLayer() { return 0; }
    // The "Raw Data" layer's index; c_nNoRawDataLayer until AllocateRawDataLayer made it.
    static constexpr std::uint64_t c_nNoRawDataLayer = ~std::uint64_t{0};
    std::uint64_t GetRawDataLayer() const;

    // Whether this handler deals with a field: an input handler takes every field not marked
    // calculated, any other handler only the fields marked contributed.
    bool IsHandlerField(const nvldata::CFieldDef& fieldDef) const;

    const CHandlerBaseConfig& GetHandlerBaseConfig() const;

    // The post-user manager (which post user output values carry) and the full-tick settings.
    // The handler's status tree; its root exists once the configuration named this handler.
    CHandlerStatusManager& GetHandlerStatusManager();

    CVPIManager& GetVPIManager();
    CFullTickManager& GetFullTickManager();
    // True when full-tick mode is off; otherwise whether the sending queue has room.
    bool GetFullTickQueueStatus();

    // Suspension in the output data pipeline: a suspended handler, record set or record keeps
    // its layer-0 output back; on resume only the records updated meanwhile are output. These
    // touch neither status items nor the registry.
    void SuspendHandler(const nvldata::CHandler& handler, bool suspend);
    void SuspendRecordset(const nvldata::CRecordSet& recordSet, bool suspend);
    void SuspendRecord(const nvldata::CRecord& record, bool suspend);

    // Input persistence: an input handler keeps what it received in files below the cache
    // folder and restores it at its next start. These do nothing, or answer null, while the
    // handler has no input persistence. ConfigureInputHandlerPersistence is called by the
    // framework whenever the handler's persistence settings change.
    void ConfigureInputHandlerPersistence();
    void FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet);
    void FinaliseInputHandlerPersistence();
    void FlushPersistentData(const nvldata::CRecordSet& recordSet);
    // Rewrites the record set's file compactly (flag: also compact the text storage).
    void ConsolidatePersistentData(nvldata::CRecordSet& recordSet, bool flag);
    // The handler's own bytes kept beside a record, a field definition or a field.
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

    // Chains: OpenChain fills the chain settings with their defaults, lets OnGetChainConfig
    // adjust them and opens (or updates) the chain of `recordSet`; it returns the chain's link
    // record set. Data-model errors reach the caller.
    nvldata::CRecordSet& OpenChain(IChainCustomiser& customiser, nvldata::CRecordSet& recordSet);
    void RefreshChain(nvldata::CRecordSet& recordSet);
    void CloseChain(nvldata::CRecordSet& recordSet);
    // Reads the record set's chain import file again at the next tick.
    void ReParseChainFile(nvldata::CRecordSet& recordSet);
    // Page stripping of the record sets whose configuration asks for it; the switch only
    // takes effect before the handler starts up (the constructor of the handler program).
    void EnableAutomaticPageStripping(bool enable);
    bool IsAutomaticPageStrippingEnabled() const;
    // The record set that receives the pages of `source`; null without page stripping.
    nvldata::CRecordSet* GetPageStrippingDestinationRecordSet(const nvldata::CRecordSet& source);
    // The handler program's page formatting engine receives the page formatting configuration
    // now and after every configuration change, until it is deregistered; it stays the
    // program's.
    void RegisterPageFormattingEngine(CPFSEngine* engine);
    // A new copy of this handler's page formatting configuration, owned by the caller; null
    // when the handler is not configured or has none. Unreadable settings throw.
    std::unique_ptr<CPFSConfigDef> GetPFSConfigDefCopy();
    void DeregisterPageFormattingEngine(CPFSEngine* engine);

    // Chain and page customisation: the chain settings of a record set (defaults filled in),
    // the name a record named `name` in a chain file gets, the destination and page size
    // chosen for a page-stripped record set, and whether formatted pages carry time stamps.
    virtual void OnGetChainConfig(nvldata::CRecordSet& recordSet, ChainConfig& config) {}
    virtual std::string DecorateRecordName(const std::string& name, nvldata::CRecordSet& recordSet) {
        return name;
    }
    virtual void OnNotifyPageStrippingSourceRecordSet(nvldata::CRecordSet& source,
                                                      nvldata::CRecordSet* destination,
                                                      std::int32_t width, std::int32_t height) {}
    virtual bool OnIsGeneratePFSTimestamp(const nvldata::CRecordSet& recordSet) { return false; }

    // Ovrel edition. An input handler numbers each update of its client (OvrelUpdate; false:
    // refused at once, already NAKed and the record dropped) and answers it when feedback for
    // it arrives (OnSendACK, OnSendThrottle, OnSendNAK, OnDropRecord). An output handler reports
    // what its destination says through the AsyncFeedback operations and publishes refused
    // records in the shared record status table. Outside the edition they do nothing (and
    // OvrelUpdate answers false).
    static bool IsOvrelEnabled();
    bool OvrelUpdate(nvldata::CRecord& record, std::shared_ptr<ovrel::ITagData> tag);
    void OvrelCancelUpdate(nvldata::CRecord& record);
    void OvrelNAKAllQueuedInserts();
    ovrel::QueryRecordStatusResult OvrelQueryRecordStatus(const std::string& record,
                                                          ovrel::RecordStatus& status);
    void OvrelSetRecordStatus(const std::string& record, const ovrel::RecordStatus& status);
    void OvrelDropRecordStatus(const std::string& record);
    void AsyncFeedbackConfigure(const std::vector<int>& severity, int defaultCode,
                                int combinationStart, int ackCode);
    void AsyncFeedbackOnContribution(nvldata::CRecord& record, std::int32_t contribution,
                                     std::int32_t sequence);
    void AsyncFeedbackOnACK(nvldata::CRecord& record, std::int32_t contribution, int value);
    void AsyncFeedbackOnNAK(nvldata::CRecord& record, std::int32_t contribution, int code);
    void AsyncFeedbackOnThrottleACK(nvldata::CRecord& record, std::int32_t contribution, int code,
                                    int t1, int t2, int t3, int t4);
    void AsyncFeedbackOnResendRequired(nvldata::CRecord& record, std::int32_t contribution,
                                       int code);
    void AsyncFeedbackOnContributionState(ovrel::EOutputHandlerState state);
    void AsyncFeedbackOnGenerateAcknowledgement(nvldata::CRecord& record, std::int32_t sequence,
                                                int code);
    void AsyncFeedbackOnGenerateThrottleAcknowledgement(nvldata::CRecord& record,
                                                        std::int32_t sequence, int code, int t1,
                                                        int t2, int t3, int t4);
    // Input statistics of an input handler to the output handler that contributes its records,
    // and that output handler's status page back, both over the Kernel's feedback link (the
    // other side receives them in OnOvrelInputStatusMessage and OnOvrelOutputStatusPage).
    // Nothing happens in a handler of the wrong side, outside the Ovrel edition, or without a
    // feedback peer; a failed send is an error line.
    void OvrelSendInputStatusData(const ovrel::COvrelStatusData& status, bool flag);
    void OvrelSendStatusPage(const ovrel::COvrelStatusPage& page);
    // The handler's one raw data transfer to its fault-tolerant partner (FtolRawDataTransfer.h),
    // owned by the handler base; null when it exists already. `sink` is not owned.
    CFtolRawDataTransfer* RegisterFtolRawDataTransfer(IFtolRawDataTransferSendSink* sink);
    virtual nvldata::CRecord* GetDataRecord(const std::string& record) { return nullptr; }
    virtual void OnOutputContributionState(ovrel::EOutputHandlerState state) {}
    virtual void OnSendACK(nvldata::CRecord& record, ovrel::ITagData* tag, int value,
                           bool fromDestination) {}
    virtual void OnSendThrottle(nvldata::CRecord& record, ovrel::ITagData* tag, int code, int t1,
                                int t2, int t3, int t4) {}
    virtual void OnSendNAK(nvldata::CRecord& record, ovrel::ITagData* tag, int code) {}
    virtual void OnDropRecord(nvldata::CRecord& record) {}
    virtual void OnAsyncFeedbackState(bool available) {}
    virtual void CreateFtolUpdateTag(std::shared_ptr<ovrel::ITagData>& tag) {}

    virtual void OnOvrelInputStatusMessage(const ovrel::COvrelStatusData& status, bool flag) {}
    virtual void OnOvrelOutputStatusPage(const ovrel::COvrelStatusPage& page) {}

    // True: the handler persists its input whatever its configuration says.
    virtual bool UsesPersistence() { return false; }
    // Input persistence: the layer whose updates are stored and the layer stored values are
    // loaded into (the raw layer for both when PersistsRawBytes and the raw layer exists).
    virtual std::size_t GetPersistenceSourceLayer();
    virtual std::size_t GetPersistenceDestLayer();
    // Values are stored as their bytes (true) or as text.
    virtual bool PersistsRawBytes() { return false; }
    virtual bool ValidateASCIIHintsOnLoad() { return false; }
    // The handler's own bytes kept beside records, field definitions and fields: their version
    // and their sizes for a version (0: none).
    virtual std::uint16_t GetCurrentPersistDataVersion(const nvldata::CRecordSet& recordSet) {
        return 0;
    }
    virtual std::size_t GetRecordPersistDataSize(const nvldata::CRecordSet& recordSet,
                                                 std::uint16_t version) {
        return 0;
    }
    virtual std::size_t GetFieldDefPersistDataSize(const nvldata::CRecordSet& recordSet,
                                                   std::uint16_t version) {
        return 0;
    }
    virtual std::size_t GetFieldPersistDataSize(const nvldata::CRecordSet& recordSet,
                                                std::uint16_t version) {
        return 0;
    }
    // Pointers into the persistence files are invalid after these two: fetch them again.
    virtual void OnPersistDataReallocated(const nvldata::CRecordSet& recordSet) {}
    virtual void OnPersistFieldDataReallocated(const nvldata::CRecordSet& recordSet,
                                               const nvldata::CFieldDef& fieldDef) {}
    // The blobs of a file written at an older version: `current` is this handler's version,
    // `found` the file's.
    virtual void PreflightRecordBlobUpdate(const nvldata::CRecordSet& recordSet,
                                           const char* record, void* blob, std::size_t size,
                                           std::uint16_t current, std::uint16_t found) {}
    virtual void UpgradeRecordBlob(const nvldata::CRecordSet& recordSet, const char* record,
                                   void* blob, std::size_t size, std::uint16_t current,
                                   std::uint16_t found) {}
    virtual void UpgradeFieldBlob(void* blob, std::size_t size, const char* record,
                                  const nvldata::CFieldDef& fieldDef, std::uint16_t current,
                                  std::uint16_t found) {}
    virtual void UpgradeFieldDefBlob(void* blob, std::size_t size, std::uint16_t current,
                                     std::uint16_t found) {}
    virtual void OnPersistFieldValueLoaded(nvldata::CField& field) {}

    // Once, after the initial configuration was applied, before the Kernel links open.
    virtual void OnStartup() {}
    // After the standard layers of this handler's data-model node were allocated.
    virtual void OnAllocateHandlerDataLayers(nvldata::CHandler& handler) {}
    // 0: activation at start-up; 1: this instance became the live one of a pair.
    virtual void OnActivate(int kind) {}
    // Every timer tick while running.
    virtual void OnTimerTick() {}
    // Every timer tick while this instance is the live one of a pair with component failover:
    // false while a condition holds that should hand the work to the partner instance.
    virtual bool OnCheckHandlerFailover() { return true; }
    // Every thread message without a target.
    virtual void OnTaskMessage(const btl::MSG& message) {}
    // A stop was requested with `ms` milliseconds to go; call ShutdownComplete now or later.
    virtual void OnStopRequested(std::uint32_t ms) = 0;
    // After the event loop has ended, before the links close.
    virtual void OnShutdown() {}
    // An operator command that the framework does not handle itself: the control ID of the
    // addressed status item, the command ID sent with it, its parameters, the item's path below
    // the handler, and the record set and record it names (null when none).
    virtual void OnCommand(std::uint64_t command, std::uint64_t option,
                           const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                           nvldata::CRecordSet* recordSet, nvldata::CRecord* record) {}
    // The status items of the handler, a record set and a record were created: a handler that
    // accepts commands on them sets their control IDs here (SetControlId).
    virtual void OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) {}
    virtual void OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item,
                                         const nvldata::CRecordSet& recordSet) {}
    virtual void OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                                      const nvldata::CRecordSet& recordSet,
                                      const nvldata::CRecord& record) {}
    // A status subscriber opened the first subscription to a record's status item, or the
    // last one closed.
    virtual void OnStatusRecordSubscriptionOpened(nvlstatus::CStatusDataItem& item) {}
    virtual void OnStatusRecordSubscriptionClosed(nvlstatus::CStatusDataItem& item) {}
    // A record set's or a record's status item is about to be removed with it.
    virtual void OnStatusRecordSetRemove(const nvldata::CRecordSet& recordSet,
                                         nvlstatus::CStatusDataItem& item) {}
    virtual void OnStatusRecordRemove(const nvldata::CRecordSet& recordSet,
                                      const nvldata::CRecord& record,
                                      nvlstatus::CStatusDataItem& item) {}

protected:
    // The same as a stop request from the Kernel with `ms` allowed.
    void Stop(std::uint32_t ms);
    // Acknowledges a stop request: the event loop ends and Run returns 0.
    void ShutdownComplete();
    void SetConfig(const CHandlerBaseConfig& config);
    // Removes this handler from the data model, once (the destructor does it otherwise).
    void DestroyDataModel();
    // The operator's record-suspension path (suspend true: suspend); nothing without both.
    void DoRecordSuspend(nvldata::CRecordSet* recordSet, nvldata::CRecord* record, bool suspend);
    // Allocates this handler's "Raw Data" layer (from OnAllocateHandlerDataLayers); later calls
    // do nothing.
    void AllocateRawDataLayer(nvldata::CHandler& handler);
    // Sets every field of the record that IsHandlerField accepts to null on the output layer;
    // other fields stay.
    void ClearRecord(nvldata::CRecord& record);

private:
    std::unique_ptr<impl::CHandlerBaseImpl> m_impl;
};

}  // namespace nvlhand
