#pragma once

// CCacheRecordSetStatus: the output cache of a record set (on the record set's local data):
// its suspension, its output control settings, its throttle and suspension queues, the IDs of
// the control fields it watches, its derived fields in evaluation order and the record set's
// duplicate-update statistics.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CacheControlStatus.h"
#include "CacheQueue.h"
#include "FieldHistory.h"
#include "FilterFormattingInterface.h"

namespace nvlcfg {
class CRecordSet;
}
namespace nvldata {
class CRecordSet;
class CRecord;
class CField;
}

namespace nvlhand::impl::dxp {

class CCacheHandlerStatus;
class CCacheFieldDefStatus;
class CCacheRecordStatus;
class CReconfigurationRecordsetFilter;
class CRecordSetOutputGateConfiguration;
class CRecordSetValidationManager;
class CDelayDataCache;
class CXmlStreamWriter;

// Which routing stages a record set uses. All off by default: every record is released as
// soon as its transaction ends.
struct COutputControlSettings {
    bool enableRecordSuspension = false;
    bool enableRecordThrottling = false;
    std::uint32_t minimumUpdatePeriodMs = 0;
    bool enableTriggering = false;
    std::string triggerField;
    std::uint32_t delayDataSeconds = 0;
};

class CCacheRecordSetStatus : public CCacheControlStatus,
                              public CFilterFormattingInterface,
                              public nvldata::IDataChangeValues {
public:
    static constexpr std::uint64_t c_noField = static_cast<std::uint64_t>(-1);

    CCacheRecordSetStatus(CCacheHandlerStatus& handlerCache, nvldata::CRecordSet& recordSet);
    ~CCacheRecordSetStatus() override;

    bool IsSuspended() const override;
    void OnSuspensionChanged(CCacheSuspensionNotifier& notifier, bool fromParent) override;
    void Refresh(nvldata::utils::CUpdateTracker& tracker) override;
    void PublishSuspension() override;
    // Queues the record: in the suspension queue while its record is suspended, else in the
    // throttle queue (at the end either way).
    void Route(CCacheQueueItem& item) override;

    const COutputControlSettings& GetSettings() const { return m_settings; }
    // Takes new output control settings: reports what the reconfiguration must redo, resolves
    // the trigger field, (de)registers the record update monitor and logs delay changes.
    void SetSettings(const COutputControlSettings& settings);
    // Reads the record set's "OutputControl" setting (absent: all defaults) into SetSettings.
    // Throws the configuration store's exceptions for text that is not valid.
    void ApplyOutputControlSettings(const nvlcfg::CRecordSet& recordSetConfig);
    // Whether the monitor of the suspension and trigger fields is registered.
    bool IsMonitorRegistered() const { return m_monitorRegistered; }
    // The monitor: a changed trigger field triggers the record, a changed suspension field
    // suspends or resumes it.
    void OnFieldValueChanged(nvldata::CRecord& record, const nvldata::CField& field,
                             std::uint64_t layer);
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                       const nvldata::CFieldDef&, const nvldata::CField& field,
                       std::uint64_t layer) override {
        OnFieldValueChanged(record, field, layer);
    }
    // Carries out a recorded reconfiguration on the record set's records, then lets the
    // transport process what that offered again.
    void ApplyReconfiguration(const CReconfigurationRecordsetFilter& reconfiguration,
                              bool allFields, bool forgetStores, bool reapplySuspension);
    bool IsThrottling() const { return m_settings.enableRecordThrottling; }
    // The minimum update period in milliseconds; 0 while throttling is off.
    std::uint32_t GetThrottlePeriod() const {
        return m_settings.enableRecordThrottling ? m_settings.minimumUpdatePeriodMs : 0;
    }
    bool DelaysData() const { return m_settings.delayDataSeconds != 0; }
    // The record set's held updates (made with the cache, destroyed with it).
    CDelayDataCache& GetDelayCache() const { return *m_delayCache; }
    // The delay cache hands back a held update: `fields` are merged into the output tracker
    // for the record's copy record, which is then routed unless a gate holds it.
    void OnDelayedRecordReleased(CCacheRecordStatus& recordCache, const btl::BTLBitVec& fields);
    bool IsTriggeringActive() const {
        return m_settings.enableTriggering && m_triggerFieldId != c_noField;
    }

    // The field IDs of the control fields ("CTL_REC_SUSPEND", the trigger field,
    // "DYN_REC_NAME"), kept as field definitions come and go.
    void WatchFieldDef(const std::string& name, std::uint64_t fieldId, bool added);
    void UnwatchFieldDef(const std::string& name, std::uint64_t fieldId);
    std::uint64_t GetDynRecNameFieldId() const { return m_dynRecNameFieldId; }
    std::uint64_t GetSuspendFieldId() const { return m_suspendFieldId; }
    std::uint64_t GetTriggerFieldId() const { return m_triggerFieldId; }

    // Derived fields: added to the unresolved list, ordered by RebuildDerivedFieldOrder.
    void AddDerivedField(CCacheFieldDefStatus& cache);
    void RemoveDerivedField(CCacheFieldDefStatus& cache, bool quiet);
    void RebuildDerivedFieldOrder();
    const std::vector<CCacheFieldDefStatus*>& GetIndependentFields() const { return m_independent; }
    const std::vector<CCacheFieldDefStatus*>& GetDependentFields() const { return m_dependent; }
    const std::vector<CCacheFieldDefStatus*>& GetUnresolvedFields() const { return m_unresolved; }
    // Computes the record's derived fields into the input layer, independent ones first. With
    // a tracker (the fields the update changed) each field's schedule decides; `fields` names
    // fields to recompute regardless, written only when their value changes. A failed formula
    // makes its field null and is logged; it never stops the record.
    void EvaluateDerivedFields(CCacheRecordStatus& recordCache,
                               const nvldata::utils::CUpdateTracker* tracker,
                               const btl::BTLBitVec* fields);

    // Whether the record set's validation rules decide which fields go out.
    bool HasValidationRules() const;
    CRecordSetValidationManager& GetValidationManager() const { return *m_validation; }
    // Loads the record set's "Validation" rules (errors are logged: no rules then) and reports
    // the change, so that every record is validated and sent again.
    void ApplyValidationSettings(const nvlcfg::CRecordSet& recordSetConfig);

    // Duplicate-update statistics from the record set's "Filtering" setting (input handlers).
    void ApplyFilteringSettings(const nvlcfg::CRecordSet& recordSetConfig);

    // Whether the record set's own output gate holds its updates back.
    bool IsGateBlocking() const;
    void SetGateBlocking(bool blocking) { m_gateBlocking = blocking; }
    // Takes the record set's "OutputGate" setting when the handler's feature word has the
    // output-gate bit; errors are logged and leave the previous gate settings in place.
    void ApplyOutputGateSettings(const nvlcfg::CRecordSet& recordSetConfig);
    void EvaluateOutputGate();
    const CRecordSetOutputGateConfiguration* GetOutputGate() const { return m_gate.get(); }
    // Counts an update held back, on the gate that holds it.
    void CountHeldUpdate();

    // One "RecordSet" element of the status report.
    void WriteStatusReport(CXmlStreamWriter& writer) const;

    CCacheHandlerStatus& GetHandlerCache() const { return m_handlerCache; }
    nvldata::CRecordSet& GetRecordSet() const { return m_recordSet; }
    CCacheQueue& GetThrottleQueue() { return m_throttleQueue; }
    CCacheQueue& GetSuspensionQueue() { return m_suspensionQueue; }

protected:
    // The handler cache's clock.
    const btl::IClock& GetClock() const override;
    std::string GetStatisticsName() const override;

private:
    // Evaluates one derived field into m_result (null after a failure, which is logged).
    void ComputeDerivedField(const CCacheFieldDefStatus& cache, nvldata::CRecord& record);
    void ResolveTriggerField();
    void SetMonitor(bool on);

    CCacheHandlerStatus& m_handlerCache;
    nvldata::CRecordSet& m_recordSet;
    COutputControlSettings m_settings;
    CCacheQueue m_throttleQueue{CCacheQueue::kind_Throttle};
    CCacheQueue m_suspensionQueue{CCacheQueue::kind_Suspension};
    std::uint64_t m_suspendFieldId = c_noField;
    std::uint64_t m_triggerFieldId = c_noField;
    std::uint64_t m_dynRecNameFieldId = c_noField;
    bool m_gateBlocking = false;
    bool m_monitorRegistered = false;
    std::unique_ptr<CRecordSetOutputGateConfiguration> m_gate;
    std::vector<CCacheFieldDefStatus*> m_independent;
    std::vector<CCacheFieldDefStatus*> m_dependent;
    std::vector<CCacheFieldDefStatus*> m_unresolved;
    CCalcettaRecordLookup m_lookup;
    nvldata::CValue m_result;
    std::unique_ptr<CRecordSetValidationManager> m_validation;
    std::unique_ptr<CDelayDataCache> m_delayCache;
};

}  // namespace nvlhand::impl::dxp
