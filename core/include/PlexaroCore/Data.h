#pragma once

// nvldata::CData: the root of a process's data model: handlers (by name), below them record
// sets, their field definitions and records, and the records' fields holding one value per
// data layer.
//
// The root opens and closes the data transaction that brackets every group of changes
// (XactBegin/XactEnd), owns the root change notifier through which every change is announced
// (DataChangeNotifier.h), and the four local-data registrars through which components attach
// their own state to handlers, record sets, records and field definitions (LocalData.h).
//
// A master model assigns record set IDs and keeps each field definition's master ID equal to
// its field ID; a replica receives both through data transactions and checks them.
//
// The model belongs to the one thread that runs its process's event loop; nothing in it takes
// a lock. Deleting the root deletes everything below it without announcing anything.

#include <PlexaroCore/Container.h>
#include <PlexaroCore/DataChangeNotifier.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PropertySet.h>

#include <Brantel/BTLClock.h>

#include <cstdint>

namespace nvldata {

class CHandler;
class CDataEnumerator;
class CDataEnumParams;

class CData {
public:
    // Two string properties, carried (their edits are announced) but not interpreted.
    enum PropIds : std::uint32_t {
        prop_Reserved0 = 0,
        prop_Reserved1 = 1,
        prop_Count = 2,
    };
    using PropertySet = nvlcmn::TPropertySet<CData, unsigned int>;
    using HandlerContainer = nvlcmn::TContainer<CData, CDataEnumerator, CData, CHandler, 5, false>;

    // A root with no handlers, no transaction, automatic latency off and deferred deletion on.
    // A master registers the 16-byte over-length warning slot of field definitions. Reads the
    // just-in-time statistics switch from the registry (a failure leaves it off).
    explicit CData(bool master);
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;
    ~CData();

    HandlerContainer& Handlers() { return m_handlers; }
    const HandlerContainer& Handlers() const { return m_handlers; }
    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    CDataChangeNotifier& GetChangeNotifier() { return m_notifier; }
    nvlcmn::CLocalDataRegistrar& HandlerLocalDataRegistrar() { return m_handlerRegistrar; }
    nvlcmn::CLocalDataRegistrar& RecordSetLocalDataRegistrar() { return m_recordSetRegistrar; }
    nvlcmn::CLocalDataRegistrar& RecordLocalDataRegistrar() { return m_recordRegistrar; }
    nvlcmn::CLocalDataRegistrar& FieldDefLocalDataRegistrar() { return m_fieldDefRegistrar; }
    bool IsMaster() const { return m_master; }

    // Opens a transaction: stamps a latency start on the first data update of each automatic
    // latency period (when the caller gave none), records (type, sink, start) and announces
    // OnXactBegin. Does not check for a transaction already open.
    void XactBegin(CDataXactInfo::EXactType type, INAKNotification* nakSink,
                   std::uint32_t latencyStart);
    // Announces OnXactEnding, OnXactFinaliseDataTransport, marks the transaction ending,
    // announces OnXactEnded, and resets the transaction to none.
    void XactEnd();
    // A transaction is open and not ending.
    bool IsXactInProgress() const {
        return m_xact.GetType() != CDataXactInfo::type_NoTransaction && !m_xact.IsEnding();
    }
    bool IsXactEndNotifyInProgress() const { return m_xact.IsEnding(); }
    const CDataXactInfo& GetXactInfo() const { return m_xact; }
    void ResetXactInfoStartTimeOutput() { m_xact.ResetStartTimeOutput(); }
    // 0 turns the automatic latency stamp off.
    void SetXactAutoLatencyPeriod(std::uint32_t period_ms) { m_autoLatencyPeriod_ms = period_ms; }

    void EnableDeferredDeletion(bool enable) { m_deferredDeletion = enable; }
    bool IsDeferredDeletionEnabled() const { return m_deferredDeletion; }

    // The custom field definition slot of the over-length warning state; -1 in a replica.
    std::uint64_t GetFieldWarningDetailsFieldDefLocalDataId() const { return m_fieldWarningSlot; }

    // Walks the model for the parameters' callback (DataEnum.h).
    void Enumerate(const CDataEnumParams& params);

    // Writes the just-in-time field allocation report at debug level, when the registry switch
    // is on and the logging level is above 5.
    void LogJITFieldAllocationStats() const;
    bool IsJITFieldStatsEnabled() const { return m_jitStats; }

    // The clock of the model and of what runs on it (over-length warning hold-off, automatic
    // latency, the output caches): the system clock unless a test sets its own. Set it before
    // anything is built on the model (what runs on it may keep the clock it found); the clock
    // is borrowed and must outlive the model.
    void SetClock(const btl::IClock& clock) { m_clock = &clock; }
    const btl::IClock& GetClock() const { return *m_clock; }
    // The model clock's millisecond tick.
    std::uint32_t GetTickCount() const { return m_clock->GetTickCount(); }

private:
    friend PropertySet;
    void PropertyChanged(std::uint32_t id);

    // Registrars first: they outlive every node and its local data.
    nvlcmn::CLocalDataRegistrar m_handlerRegistrar;
    nvlcmn::CLocalDataRegistrar m_recordRegistrar;
    nvlcmn::CLocalDataRegistrar m_recordSetRegistrar;
    nvlcmn::CLocalDataRegistrar m_fieldDefRegistrar;
    PropertySet m_properties;
    CDataChangeNotifier m_notifier;
    const bool m_master;
    CDataXactInfo m_xact;
    std::uint32_t m_autoLatencyPeriod_ms = 0;
    std::uint32_t m_lastStampedTick = 0;
    bool m_deferredDeletion = true;
    std::uint64_t m_fieldWarningSlot = static_cast<std::uint64_t>(-1);
    bool m_jitStats = false;
    const btl::IClock* m_clock = &btl::SystemClock();
    // Last: the handlers go first when the root is destroyed.
    HandlerContainer m_handlers;
};

}  // namespace nvldata
