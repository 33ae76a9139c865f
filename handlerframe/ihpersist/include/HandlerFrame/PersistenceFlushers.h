#pragma once
// Callable helpers that let a handler hand the checksum of a record, or the flushing of a record
// set's persistence file, to other code, and limit flushing by a count of changes and a time
// interval. Plain values: they borrow the handler and record set and own nothing. Times are
// calendar seconds; the deadline is absolute.
#include <cstdint>

#include "HandlerFrame/InputPersistHost.h"

namespace nvldata {
class CRecordSet;
class CRecord;
}  // namespace nvldata

namespace nvlhand {

using ihpersist::IHandlerPersistence;

class CPersistenceChecksummer {
public:
    CPersistenceChecksummer(IHandlerPersistence& handler, const nvldata::CRecordSet& recordSet,
                            const nvldata::CRecord& record)
        : m_handler(&handler), m_recordSet(&recordSet), m_record(&record) {}
    void operator()() const { m_handler->UpdateRecordPersistChecksum(*m_recordSet, *m_record); }

private:
    IHandlerPersistence* m_handler;
    const nvldata::CRecordSet* m_recordSet;
    const nvldata::CRecord* m_record;
};

class CPersistenceFlusher {
public:
    CPersistenceFlusher(IHandlerPersistence& handler, const nvldata::CRecordSet& recordSet)
        : m_handler(&handler), m_recordSet(&recordSet) {}
    void operator()() const { m_handler->FlushPersistentData(*m_recordSet); }

private:
    IHandlerPersistence* m_handler;
    const nvldata::CRecordSet* m_recordSet;
};

class CPersistenceFlusherController {
public:
    CPersistenceFlusherController() = default;  // disabled until assigned
    CPersistenceFlusherController(std::uint64_t maxItems, std::int64_t intervalSeconds);
    void IncrementItemsToFlush() { ++m_pending; }
    // A maximum of 0 always answers true.
    bool CanFlush() const;
    void Reset();
    bool IsControllerEnabled() const { return m_interval > 0 && m_maxItems != 0; }
    std::uint64_t GetItemsPending() const { return m_pending; }

private:
    std::uint64_t m_maxItems = 0;
    std::uint64_t m_pending = 0;
    std::int64_t m_interval = 0;
    std::int64_t m_deadline = 0;
};

class CPersistenceFlusherWithController {
public:
    CPersistenceFlusherWithController() = default;  // no handler: assign before use
    CPersistenceFlusherWithController(IHandlerPersistence& handler,
                                      const nvldata::CRecordSet& recordSet, std::uint64_t maxItems,
                                      std::int64_t intervalSeconds);
    // Counts one change and flushes when the count or the deadline is reached (disabled: every
    // time).
    void Flush();
    // The same decision without counting, for a periodic timer.
    void DoFlushOnTimer();
    void FlushOnShutdown();
    void operator()() { Flush(); }

private:
    bool Due(std::int64_t now) const;
    void DoFlush(std::int64_t now);

    IHandlerPersistence* m_handler = nullptr;
    const nvldata::CRecordSet* m_recordSet = nullptr;
    std::uint64_t m_maxItems = 0;
    std::uint64_t m_pending = 0;
    std::int64_t m_interval = 0;
    std::int64_t m_deadline = 0;
};

}  // namespace nvlhand
