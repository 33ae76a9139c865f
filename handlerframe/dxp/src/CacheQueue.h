#pragma once

// CCacheQueue and CCacheQueueItem: the waiting lines of the output caches. A record cache is a
// queue item; it waits in at most one queue at a time (its record set's throttle queue or
// suspension queue). The list is intrusive: queueing, leaving and moving allocate nothing.
//
// A queue does not own its items; destroying a queue detaches every item still in it, and
// destroying an item takes it out of its queue. Threads: the handler's event-loop thread.

#include <cstdint>

namespace nvldata {
class CRecord;
}

namespace nvlhand::impl::dxp {

class CCacheQueue;
class CCacheRecordStatus;
class CXmlStreamWriter;

class CCacheQueueItem {
public:
    CCacheQueueItem() = default;
    CCacheQueueItem(const CCacheQueueItem&) = delete;
    CCacheQueueItem& operator=(const CCacheQueueItem&) = delete;
    virtual ~CCacheQueueItem();

    virtual nvldata::CRecord& GetRecord() const = 0;
    virtual CCacheRecordStatus& GetOwner() = 0;
    // Formats the record for output; true when it was formatted.
    virtual bool Release() = 0;
    virtual bool RerouteIfThrottled() = 0;
    virtual bool RerouteIfSuspended() = 0;
    // Whether this record is further past its due time than `other` at `now` (milliseconds).
    virtual bool IsMoreOverdueThan(const CCacheQueueItem& other, std::uint32_t now) const = 0;

    // Leaves the current queue, then (when `queue` is given) joins the end of `queue`, even
    // when it is the queue just left.
    void MoveTo(CCacheQueue* queue);
    bool IsQueued() const { return m_queue != nullptr; }
    // The kind of the queue it waits in; 0 when it waits in none.
    std::uint8_t GetQueueKind() const;
    CCacheQueue* GetQueue() const { return m_queue; }
    CCacheQueueItem* GetNext() const { return m_next; }

private:
    friend class CCacheQueue;
    CCacheQueue* m_queue = nullptr;
    CCacheQueueItem* m_prev = nullptr;
    CCacheQueueItem* m_next = nullptr;
};

class CCacheQueue {
public:
    enum EKind : std::uint8_t { kind_Throttle = 0, kind_Suspension = 1 };

    explicit CCacheQueue(EKind kind) : m_kind(kind) {}
    CCacheQueue(const CCacheQueue&) = delete;
    CCacheQueue& operator=(const CCacheQueue&) = delete;
    ~CCacheQueue();

    EKind GetKind() const { return m_kind; }
    CCacheQueueItem* GetFirst() const { return m_first; }
    bool IsEmpty() const { return m_first == nullptr; }
    std::uint64_t GetCount() const { return m_count; }
    // One "Queue" element of the status report, with a "Record" leaf per waiting record.
    void WriteStatusReport(const char* type, CXmlStreamWriter& writer) const;

private:
    friend class CCacheQueueItem;
    void Append(CCacheQueueItem& item);
    void Remove(CCacheQueueItem& item);

    const EKind m_kind;
    CCacheQueueItem* m_first = nullptr;
    CCacheQueueItem* m_last = nullptr;
    std::uint64_t m_count = 0;
};

}  // namespace nvlhand::impl::dxp
