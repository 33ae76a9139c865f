#pragma once

// CDelayDataCache: holds back the updates of a record set that delays its output. Each update
// is written as one compact item (the record's name and the changed fields' names and values)
// into the record set's DelayKit engine, whose memory-mapped files keep it across a restart;
// when the engine hands an item back at a tick, its values go into the record's copy record
// and the record is routed as if it had just been updated.
//
// Held updates never leave early: an engine restored from an earlier run is not ticked before
// the record set's delay period has been applied, so restored items leave at their insert
// time plus that period (everything at once only when the period is 0).
//
// An update that the engine cannot store is not lost: its record and fields wait in the
// cache and are offered again at the next tick, newer updates of the record joining them so
// that the order holds.
//
// Ownership: owned by its record-set cache and destroyed with it; the engine's files stay on
// disk. Threads: the handler's event-loop thread (the engine calls back from Tick).

#include <DelayKit/DelayKit.h>

#include <Brantel/BTLBitVec.h>
#include <HandlerFrame/LogSuppressor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DelayRecordUpdate.h"

namespace nvldata {
class CRecord;
}

namespace nvlhand::impl::dxp {

class CCacheRecordSetStatus;
class CXmlStreamWriter;

class CDelayDataCache : public nvl::delayengine::IDelayKitCallback, public btl::IClock {
public:
    // Makes the engine at once when the folder holds files of this record set from an
    // earlier run.
    explicit CDelayDataCache(CCacheRecordSetStatus& recordSetCache);
    ~CDelayDataCache();
    CDelayDataCache(const CDelayDataCache&) = delete;
    CDelayDataCache& operator=(const CDelayDataCache&) = delete;

    // The record set's output control settings were applied with this delay (seconds).
    void SetDelayPeriod(std::uint32_t seconds);
    // The transport's timer: offers failed updates again, then releases what is due.
    void Tick();
    // Holds back an update of `record` (its fields set in `fields`, values read from the
    // transport's input layer). False when it could not be stored now; it then waits here.
    bool DelayRecord(nvldata::CRecord& record, const btl::BTLBitVec& fields);

    // The engine's release of due items: applied inside one data transaction.
    void OnDelayExpired(const std::vector<nvl::delayengine::CDelayDataItem*>& items) override;
    // The engine's clock: the handler cache's clock.
    std::uint32_t GetTickCount() const override;
    std::int64_t GetUtcTime_ns() const override;

    // The "QueueDelay" element of the status report.
    void WriteStatusReport(CXmlStreamWriter& writer) const;

    bool HasEngine() const { return m_engine != nullptr; }
    bool IsPeriodApplied() const { return m_periodApplied; }
    const nvl::delayengine::CDelayKit* GetEngine() const { return m_engine.get(); }
    // Updates that wait to be stored (after a failed store).
    std::size_t GetWaitingCount() const { return m_waiting.size(); }
    const std::string& GetFolder() const { return m_folder; }
    // The prefix of the record set's files in the folder.
    const std::string& GetPrefix() const { return m_prefix; }

private:
    struct WaitingUpdate {
        std::string record;
        btl::BTLBitVec fields;
    };

    void MakeEngine();
    bool Store(nvldata::CRecord& record, const btl::BTLBitVec& fields);
    void Wait(const nvldata::CRecord& record, const btl::BTLBitVec& fields);
    void StoreWaiting();

    CCacheRecordSetStatus& m_recordSetCache;
    std::unique_ptr<nvl::delayengine::CDelayKit> m_engine;
    std::string m_folder;
    std::string m_prefix;
    bool m_periodApplied = false;
    CRecordUpdateBuffer m_buffer;
    CRecordUpdateApplicator m_applicator;
    std::vector<WaitingUpdate> m_waiting;
    CLogSuppressor m_storeFailureLog{"failed delayed updates"};
    CLogSuppressor m_decodeFailureLog{"unreadable delayed updates"};
};

}  // namespace nvlhand::impl::dxp
