#pragma once

// nvlhand::impl::dxp::CDataTransport: the output data pipeline of a handler. New values of the
// handler's records arrive in the input layer (1); at the end of every data transaction the
// transport takes each changed record through its status caches (suspension, throttling,
// gates, triggering, delay) and formats each released record into the output layer (0), where
// the handler's protocol code observes it. A value equal to the one already output is not
// written again when duplicate comparison applies.
//
// The transport watches the data model (schema and transactions) and the configuration
// through three listeners, keeps one status cache per handler, record set, record and field
// definition in local-data slots, and runs throttled releases on its own waitable timer
// (first after 1 s, then every 200 ms until the settings set a period; never below 100 ms).
//
// Ownership: the host (the handler base) owns the transport; configuration, data and host are
// borrowed and must outlive it. Threads: the handler's event-loop thread only; nothing locks.
// Failures: the constructor throws the waitable-timer exceptions; everything else logs.

#include <HandlerFrame/DataTransportHost.h>
#include <HandlerFrame/DataTransportNotifiers.h>

#include <Brantel/BTLBitVec.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/UpdateTracker.h>
#include <RulesKit/ExcelFormatter.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {
class CConfig;
}

namespace nvlhand::impl::dxp {

class CDataTransport;
class CDataTransportUpdateFormatter;
class CCacheHandlerStatus;
class CCacheRecordSetStatus;
class CCacheRecordStatus;
class CCacheFieldDefStatus;
class CReconfigurationSet;

// Schema changes of the data model: caches follow the handler, record sets, records and
// field definitions.
class CDataTransportDataSchemaChange : public nvldata::utils::CTrackerSchemaListener {
public:
    explicit CDataTransportDataSchemaChange(CDataTransport* transport) : m_transport(transport) {}
    CDataTransportDataSchemaChange(const CDataTransportDataSchemaChange&) = default;
    CDataTransportDataSchemaChange& operator=(const CDataTransportDataSchemaChange&) = default;
    virtual ~CDataTransportDataSchemaChange() = default;

    void OnHandlerAdd(const nvldata::CHandler& handler) override;
    void OnHandlerRemove(const nvldata::CHandler& handler) override;
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnFieldDefAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                       const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CFieldDef& fieldDef,
                        nvldata::CFieldDef::PropIds id) override;
    void OnFieldDefRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;

private:
    CDataTransport* m_transport;
};

// Transactions of the data model: both end notifications run the pipeline.
class CDataTransportDataXactChange : public nvldata::IDataChangeXact {
public:
    explicit CDataTransportDataXactChange(CDataTransport* transport) : m_transport(transport) {}
    CDataTransportDataXactChange(const CDataTransportDataXactChange&) = default;
    CDataTransportDataXactChange& operator=(const CDataTransportDataXactChange&) = default;
    virtual ~CDataTransportDataXactChange() = default;

    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData& data) override;
    void OnXactFinaliseDataTransport(const nvldata::CData& data) override;
    void OnXactEnded(const nvldata::CData&) override {}

private:
    CDataTransport* m_transport;
};

// Configuration changes that reach the caches: gates, filtering, output control, validation,
// static texts and field formatting.
class CDataTransportConfigChange : public nvlcfg::IConfigChange {
public:
    explicit CDataTransportConfigChange(CDataTransport* transport) : m_transport(transport) {}
    CDataTransportConfigChange(const CDataTransportConfigChange&) = default;
    CDataTransportConfigChange& operator=(const CDataTransportConfigChange&) = default;
    virtual ~CDataTransportConfigChange() = default;

    void OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) override;
    void OnRecordSetEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         nvlcfg::CRecordSet::PropIds id) override;
    void OnRecordEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CRecord& record, nvlcfg::CRecord::PropIds id) override;
    void OnFieldEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field, nvlcfg::CField::PropIds id) override;

private:
    CDataTransport* m_transport;
};

class CDataTransport : public nvlrules::CFormattingFailureHandler,
                       public CCacheSuspensionNotifier,
                       public COutputGateNotifier,
                       public CReconfigurationRecorder,
                       public btl::IBTLEventManagerSink {
public:
    using EXactType = nvldata::CDataXactInfo::EXactType;
    using CUpdateTracker = nvldata::utils::CUpdateTracker;

    static constexpr std::uint32_t c_firstTimerDelayMs = 1000;
    static constexpr std::uint32_t c_initialTimerPeriodMs = 200;
    static constexpr std::uint32_t c_minimumTimerPeriodMs = 100;

    // Registers the local-data slots and the listeners, and starts the timer on the host's
    // event manager. Throws btl::BTLWTmrCreateException or btl::BTLWTmrSetException.
    CDataTransport(IDataTransportHost& host, nvlcfg::CConfig& config, nvldata::CData& data,
                   std::uint64_t inputLayer = 1, std::uint64_t outputLayer = 0);
    ~CDataTransport() override;
    CDataTransport(const CDataTransport&) = delete;
    CDataTransport& operator=(const CDataTransport&) = delete;

    // Suspension at the three levels (true suspends, false resumes), inside a data transaction
    // of type Unknown unless one is open. A resumed record goes out only if it was updated
    // while held back.
    void SetHandlerSuspension(nvldata::CHandler& handler, bool suspend);
    void SetRecordSetSuspension(nvldata::CRecordSet& recordSet, bool suspend);
    void SetRecordSuspension(nvldata::CRecord& record, bool suspend);

    // Writes "<logs folder><handler>_DataTransport.xml".
    void WriteStatusReport();
    // The handler base's periodic tick.
    void OnHandlerTimer();
    // Right after a configuration transaction was applied (inside its data transaction): the
    // initial one loads every setting; a later (dynamic) one re-offers the records its
    // recorded changes concern. Recording then starts afresh.
    void OnConfigXactApplied(bool initial);
    // Re-arms the release timer: `ms`, at least 100. Throws btl::BTLWTmrSetException.
    void SetTimerPeriod(std::uint32_t ms);
    std::uint32_t GetTimerPeriod() const { return m_timerPeriodMs; }
    // Takes every record changed in the input layer through the pipeline.
    void ProcessUpdatedRecords();
    // Formats a released record into the output layer; true when a field was written.
    bool FormatRecord(CCacheRecordStatus& recordCache);
    // Moves what the trackers hold for a copy record onto its real record, and forgets the copy.
    void DropCopyRecord(nvldata::CRecord& realRecord, nvldata::CRecord& copyRecord);

    // Writes a record's static text again into its output layer (unless the record is held
    // back by a suspension or a gate). Failures are logged.
    void ReapplyStaticText(const nvlcfg::CRecordSet& recordSetConfig,
                           const nvlcfg::CRecord& recordConfig);
    // Hands a changed field setting to the field-definition cache.
    void ResetFieldFormatting(const nvlcfg::CHandler& handlerConfig,
                              const nvlcfg::CRecordSet& recordSetConfig,
                              const nvlcfg::CField& fieldConfig, std::uint32_t property);

    // Accessors for the caches.
    nvldata::CData& GetData() { return m_data; }
    nvlcfg::CConfig& GetConfig() { return m_config; }
    IDataTransportHost& GetHost() { return m_host; }
    std::uint64_t GetInputLayer() const { return m_inputLayer; }
    std::uint64_t GetOutputLayer() const { return m_outputLayer; }
    CUpdateTracker* GetPendingTracker() { return m_pending.get(); }
    CUpdateTracker* GetOutputTracker() { return m_output.get(); }
    CUpdateTracker* GetForcedRecomputeTracker() { return m_forcedRecompute.get(); }
    CUpdateTracker* GetForcedSendTracker() { return m_forcedSend.get(); }
    EXactType GetXactType() const;
    CHandlerStatusManager* GetHandlerStatusManager() { return m_host.GetHandlerStatusManager(); }
    CCacheHandlerStatus* GetHandlerCache() { return m_handlerCache; }

    // The caches hung on model objects, or null.
    CCacheHandlerStatus* HandlerCacheOf(const nvldata::CHandler& handler) const;
    CCacheRecordSetStatus* RecordSetCacheOf(const nvldata::CRecordSet& recordSet) const;
    CCacheRecordStatus* RecordCacheOf(const nvldata::CRecord& record) const;
    CCacheFieldDefStatus* FieldDefCacheOf(const nvldata::CFieldDef& fieldDef) const;
    // For a copy record, the cache of the real record it stands for; else null.
    CCacheRecordStatus* CloneOwnerOf(const nvldata::CRecord& record) const;
    std::uint64_t GetCopyRecordSlot() const { return m_copyRecordSlot; }

    // Schema changes (from the schema listener).
    void OnHandlerAdd(const nvldata::CHandler& handler);
    void OnHandlerRemove(const nvldata::CHandler& handler);
    void OnRecordSetAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet);
    void OnRecordSetRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet);
    void OnRecordAdd(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record);
    void OnRecordRemove(nvldata::CRecord& record);
    void OnFieldDefAdd(const nvldata::CRecordSet& recordSet, const nvldata::CFieldDef& fieldDef);
    void OnFieldDefEdit(const nvldata::CRecordSet& recordSet, const nvldata::CFieldDef& fieldDef,
                        nvldata::CFieldDef::PropIds id);
    void OnFieldDefRemove(const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef);

    // Configuration changes (from the configuration listener).
    void OnConfigHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id);
    void OnConfigRecordSetEdit(const nvlcfg::CHandler& handler,
                               const nvlcfg::CRecordSet& recordSet,
                               nvlcfg::CRecordSet::PropIds id);
    void OnConfigRecordEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                            const nvlcfg::CRecord& record, nvlcfg::CRecord::PropIds id);

    // Formatting failure handler: a value cut to the field's length needs no action.
    bool OnFieldTruncated(const std::string& fieldName) override { return true; }

    // Suspension notifier: a waiting record is routed again.
    void OnRecordSuspended(CCacheQueueItem& item, bool fromParent) override;
    void OnRecordResumed(CCacheQueueItem& item, bool fromParent) override;

    // Gate notifier.
    void OnRecordSetGateClosed(nvldata::CRecordSet& recordSet) override;
    void OnHandlerGateClosed() override;
    void OnRecordSetGateOpened(nvldata::CRecordSet& recordSet, bool refresh) override;
    void OnHandlerGateOpened(bool refresh) override;

    // The release timer.
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    bool OnObjectAbandoned(const btl::IBTLKernelObject* object) override { return true; }

private:
    void ApplyRecordSetSettings(const nvlcfg::CRecordSet& recordSetConfig,
                                CCacheRecordSetStatus& cache, std::uint32_t property);
    void ApplyRecordedReconfiguration();
    // Formats every waiting field of the record (no validation rules).
    void FormatWaitingFields(CCacheRecordStatus& recordCache, nvldata::CRecord& target,
                             nvldata::CRecord& source);
    void ForgetReconfiguration(const void* object);
    void DropWaitingUpdates(const nvldata::CRecordSet& recordSet);
    // Every update waiting for output is dropped (the handler's gate closed or opened without
    // a refresh).
    void DropAllWaitingUpdates();
    void DeleteTrackers();
    // Destroy every cache hung on the items, records and field definitions first.
    void DetachCaches(const nvldata::CHandler& handler);
    void DetachCaches(const nvldata::CRecordSet& recordSet);
    // Leaves in `tracker` only the record's fields that the transaction did not just change.
    void TrimForced(CUpdateTracker& tracker, nvldata::CRecord& record);
    // Settings read from the configuration when an item appears or the configuration is first
    // applied (the configuration listener follows later edits).
    void LoadConfiguredSettings();
    void LoadStaticTexts(const nvldata::CRecordSet& recordSet, const nvldata::CRecord& record,
                         CCacheRecordStatus& cache);
    void LoadFieldSettings(const nvldata::CRecordSet& recordSet,
                           const nvldata::CFieldDef& fieldDef, CCacheFieldDefStatus& cache);
    void ApplyHandlerFiltering(const nvlcfg::CHandler& handlerConfig);
    // The configuration items of a data record set and its record or field, or null.
    const nvlcfg::CRecordSet* ConfigRecordSetOf(const nvldata::CRecordSet& recordSet) const;

    IDataTransportHost& m_host;
    nvlcfg::CConfig& m_config;
    nvldata::CData& m_data;
    const std::uint64_t m_inputLayer;
    const std::uint64_t m_outputLayer;

    std::unique_ptr<CUpdateTracker> m_pending;
    std::unique_ptr<CUpdateTracker> m_output;
    std::unique_ptr<CUpdateTracker> m_blanked;
    std::unique_ptr<CUpdateTracker> m_validated;
    std::unique_ptr<CUpdateTracker> m_forcedRecompute;
    std::unique_ptr<CUpdateTracker> m_forcedSend;

    CDataTransportDataSchemaChange m_schemaListener{this};
    CDataTransportDataXactChange m_xactListener{this};
    CDataTransportConfigChange m_configListener{this};
    std::unique_ptr<CDataTransportUpdateFormatter> m_formatter;
    // What the configuration transaction being applied changed (recorded into).
    std::unique_ptr<CReconfigurationSet> m_reconfiguration;

    btl::BTLWaitableTimer m_timer;
    std::uint32_t m_timerPeriodMs = c_initialTimerPeriodMs;
    CCacheHandlerStatus* m_handlerCache = nullptr;  // owned by the handler's local data

    std::uint64_t m_handlerSlot = 0;
    std::uint64_t m_recordSetSlot = 0;
    std::uint64_t m_recordSlot = 0;
    std::uint64_t m_fieldDefSlot = 0;
    std::uint64_t m_copyRecordSlot = 0;
    btl::BTLBitVec m_scratchBits;
};

}  // namespace nvlhand::impl::dxp
