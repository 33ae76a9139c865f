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

// Collects the changes of a configuration transaction that require records to be formatted
// again. This base keeps nothing: without a recorder that re-offers records, a changed
// formatting setting applies from the next update of each field.
class CReconfigurationRecorder {
public:
    virtual ~CReconfigurationRecorder() = default;

    virtual void RecordFormattingChange(const nvldata::CFieldDef& fieldDef) {}
    virtual void RecordDerivedFieldChange(const nvldata::CFieldDef& fieldDef, bool hasHistory) {}
    virtual void RecordStaticTextChange(const nvldata::CRecord& record) {}
};

}  // namespace nvlhand::impl::dxp
