#pragma once

// The interfaces through which the output caches and gates tell the data transport what
// happened, and the recorder base that collects configuration changes for re-sending.
//
// Threads: the handler's event-loop thread.

namespace nvldata {
class CRecord;
class CRecordSet;
class CFieldDef;
}  // namespace nvldata

namespace nvlhand::impl::dxp {

class CCacheQueueItem;
class CCacheRecordSetStatus;
class CCacheRecordStatus;
class CReconfigurationSet;

// Told when a record's effective suspension changes (fromParent: the change came from its
// record set or handler).
class CCacheSuspensionNotifier {
public:
    virtual void OnRecordSuspended(CCacheQueueItem& item, bool fromParent) = 0;
    virtual void OnRecordResumed(CCacheQueueItem& item, bool fromParent) = 0;

protected:
    ~CCacheSuspensionNotifier() = default;
};

// Told when an output gate opens or closes; refresh asks for every record to be offered again.
class COutputGateNotifier {
public:
    virtual void OnRecordSetGateClosed(nvldata::CRecordSet& recordSet) = 0;
    virtual void OnHandlerGateClosed() = 0;
    virtual void OnRecordSetGateOpened(nvldata::CRecordSet& recordSet, bool refresh) = 0;
    virtual void OnHandlerGateOpened(bool refresh) = 0;

protected:
    ~COutputGateNotifier() = default;
};

// Collects, while a configuration transaction is applied, the changes that require records
// already output to be formatted, computed or sent again. Each report appends one item to the
// current set; with no current set nothing is recorded. The data transport applies the set
// once the transaction has been applied (see CReconfigurationSet).
class CReconfigurationRecorder {
public:
    CReconfigurationRecorder() = default;
    CReconfigurationRecorder(const CReconfigurationRecorder&) = delete;
    CReconfigurationRecorder& operator=(const CReconfigurationRecorder&) = delete;
    virtual ~CReconfigurationRecorder() = default;

    // resend: the field's output formatting changed; recompute: a derived field came or went;
    // historyReset (only with recompute): that derived field keeps a history.
    void RecordFieldDef(CCacheRecordSetStatus& recordSet, const nvldata::CFieldDef& fieldDef,
                        bool resend, bool recompute, bool historyReset);
    void RecordValidationChange(CCacheRecordSetStatus& recordSet);
    void RecordTriggerChange(CCacheRecordSetStatus& recordSet);
    void RecordSuspensionChange(CCacheRecordSetStatus& recordSet);
    void RecordStaticTextChange(CCacheRecordSetStatus& recordSet, CCacheRecordStatus& record);

    // The set to record into (borrowed), or null to stop recording.
    void SetReconfigurationSet(CReconfigurationSet* set) { m_set = set; }
    CReconfigurationSet* GetReconfigurationSet() const { return m_set; }

private:
    CReconfigurationSet* m_set = nullptr;
};

}  // namespace nvlhand::impl::dxp
