#pragma once

// nvlhand::CExpiringRecords: removes a record from its record set once none of its fields has
// changed on the watched data layer for the expiry period. For handlers whose records are made
// on the fly; the handler makes one per record set, keeps it while the record set lives and
// calls OnTimerTick from its periodic timer. About once a minute (every 61st tick) the expired
// records are removed, all in one data transaction of type DataUpdate (joining one in
// progress).
//
// Each record's expiry time is kept as local data on the record. A record that carries none
// (it was there before a copy of this object, say) is never removed.
//
// Threads: the handler's event-loop thread only; the data model calls the listeners
// synchronously on it. Time: seconds since 1970, read from the clock that SetClock gives so
// that tests drive it. Failure: data model errors of the sweep pass to the caller of OnTimerTick.

#include <Brantel/BTLClock.h>
#include <HandlerFrame/DataChangeListeners.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/LocalData.h>

#include <cstdint>

namespace nvlhand {

class CExpiringRecords : public CDataXactListener,
                         public CDataSchemaListener,
                         public nvldata::IDataChangeValues {
public:
    // Watches `recordSet` (borrowed; it must outlive this object); changes on `layer` keep a
    // record alive for `expiryMinutes`.
    CExpiringRecords(nvldata::CRecordSet& recordSet, std::uint64_t layer,
                     std::uint64_t expiryMinutes);
    // A copy watches nothing: it is registered with no change notifier.
    CExpiringRecords(const CExpiringRecords& other);
    CExpiringRecords& operator=(const CExpiringRecords& other);
    virtual ~CExpiringRecords();

    // A new period, counted for every record from now.
    void SetExpiryTime(std::uint64_t minutes);
    void OnTimerTick();
    nvldata::CRecordSet* GetRecordSet() const { return m_recordSet; }

    // The clock (not owned; it must outlive this object and its copies). Null, the default, is
    // the system clock.
    void SetClock(const btl::IClock* clock) { m_clock = clock; }

    // Listener operations: only OnRecordAdd and OnFieldUpdate act.
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;

private:
    class CExpireTime : public nvlcmn::ILocalData {
    public:
        explicit CExpireTime(std::int64_t at_s) : m_expireTime_s(at_s) {}
        std::int64_t m_expireTime_s;
    };

    CExpireTime* GetExpireTimeLocalData(const nvldata::CRecord& record) const;
    void Update(nvldata::CRecord& record, std::uint64_t minutes);
    bool HasExpired(const nvldata::CRecord& record) const;
    void RemoveExpiredRecords();
    void StopListening();
    std::int64_t Now() const;

    nvldata::CRecordSet* m_recordSet;
    std::uint64_t m_expiryMinutes;
    std::uint64_t m_layer;
    bool m_valuesRegistered = false;
    bool m_schemaRegistered = false;
    std::uint64_t m_tickCount = 0;
    // The record slot holding the expiry times. Slots belong to one data model's registrar, so
    // each watcher registers its own rather than sharing one ID across models.
    std::uint64_t m_slot;
    const btl::IClock* m_clock = nullptr;
};

}  // namespace nvlhand
