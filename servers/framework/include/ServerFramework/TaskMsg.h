#pragma once

// Inter-task messages: fixed-size, pooled messages that the tasks of a server process post to
// each other through a router. A task owns an endpoint (TTaskMsgEp) created on its own thread;
// a post queues the message at the endpoint and wakes the endpoint's thread through that
// thread's one dispatcher per message type, which hands the queued messages to the task there.
//
// The message type M derives from TTaskMsgBase<M>, is default-constructible, and offers
//   static const char* GetTypeName();     // "CKernelMsg", for the dispatcher's error text
//   void CopyContentFrom(const M& other); // the content a broadcast copies
//
// Threads: pools and routers may be used from any thread. An endpoint is created, drained and
// destroyed on its own thread; Push may come from any thread. Lock order while posting:
// router read lock, one endpoint's lock, that endpoint's dispatcher lock; the pool's lock on
// its own.

#include <Brantel/BTLCriticalSection.h>
#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIsvList.h>
#include <Brantel/BTLLogging.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ServerFramework/BTLReaderWriterLock.h"

namespace itm {

template <class M>
class TTaskMsgPool;

// The base of every message: its list link, the pool it returns to, and an atomic count of
// references. The release hook runs when the last reference goes, before the message returns.
template <class M>
class TTaskMsgBase : public btl::BTLPIsvListNode<M> {
public:
    virtual ~TTaskMsgBase() = default;

    // Lowers the count; at zero calls OnRelease and hands the message back to its pool (a
    // message without a pool is deleted).
    void Release() {
        if (m_refCount.fetch_sub(1) != 1) return;
        OnRelease();
        if (m_pool != nullptr) {
            m_pool->Put(static_cast<M*>(this));
        } else {
            delete static_cast<M*>(this);
        }
    }
    void SetRefCount(uint32_t count) { m_refCount.store(count); }
    uint32_t GetRefCount() const { return m_refCount.load(); }
    void SetPool(TTaskMsgPool<M>* pool) { m_pool = pool; }

protected:
    virtual void OnRelease() {}

private:
    TTaskMsgPool<M>* m_pool = nullptr;
    std::atomic<uint32_t> m_refCount{0};
};

// A pool of messages: Get takes a free one (or makes one), Put keeps up to `maxFree` and
// deletes the rest. Thread-safe.
template <class M>
class TTaskMsgPool {
public:
    TTaskMsgPool(uint32_t preallocate, uint32_t maxFree) : m_maxFree(maxFree) {
        for (uint32_t i = 0; i < preallocate; ++i) {
            M* message = new M();
            message->SetPool(this);
            m_free.pushBack(message);
        }
    }
    ~TTaskMsgPool() {
        while (!m_free.empty()) {
            M* message = m_free.getFirst();
            m_free.remove(message);
            delete message;
        }
    }
    TTaskMsgPool(const TTaskMsgPool&) = delete;
    TTaskMsgPool& operator=(const TTaskMsgPool&) = delete;

    // A message in no list, content as its last user left it, reference count 0.
    M* Get() {
        {
            btl::BTLCriticalSectionLock lock(m_lock);
            if (!m_free.empty()) {
                M* message = m_free.getFirst();
                m_free.remove(message);
                return message;
            }
        }
        M* message = new M();
        message->SetPool(this);
        return message;
    }

    void Put(M* message) {
        {
            btl::BTLCriticalSectionLock lock(m_lock);
            if (m_free.size() < m_maxFree) {
                m_free.pushBack(message);
                return;
            }
        }
        delete message;
    }

    size_t GetFreeCount() const {
        btl::BTLCriticalSectionLock lock(m_lock);
        return m_free.size();
    }

private:
    const uint32_t m_maxFree;
    btl::BTLIsvList<M> m_free;
    mutable btl::BTLCriticalSection m_lock;
};

template <class M>
class TTaskMsgEp;

// The task's side: told on its own thread how many messages its endpoint holds; it takes that
// many with TTaskMsgEp::Pop, handles and releases them.
template <class M>
class ITaskMsgEpSink {
public:
    virtual void OnTaskMsgs(TTaskMsgEp<M>* endpoint, uint32_t count) = 0;

protected:
    ~ITaskMsgEpSink() = default;
};

// One per thread and message type: one event wakes the thread for all its endpoints.
template <class M>
class TTaskMsgPerThreadDispatcher final : public btl::IBTLEventManagerSink {
public:
    // The calling thread's dispatcher, created and registered with `eventManager` on first use;
    // every Acquire is matched by one Release on the same thread.
    static TTaskMsgPerThreadDispatcher* Acquire(btl::BTLEventManager* eventManager) {
        TTaskMsgPerThreadDispatcher*& instance = Slot();
        if (instance == nullptr) instance = new TTaskMsgPerThreadDispatcher(eventManager);
        ++instance->m_refCount;
        return instance;
    }

    static void Release(TTaskMsgEp<M>* endpoint) {
        TTaskMsgPerThreadDispatcher*& instance = Slot();
        if (instance == nullptr) {
            const std::string name = std::string("itm::TTaskMsgPerThreadDispatcher<class ") +
                                     M::GetTypeName() + ">::Release";
            btl::LogErr(
                "LOGIC ERROR: %s called and per thread instance is nullptr. May have been "
                "called from the wrong thread benignly.",
                name.c_str());
            return;
        }
        {
            btl::BTLCriticalSectionLock lock(instance->m_lock);
            std::erase(instance->m_pending, endpoint);
        }
        if (--instance->m_refCount == 0) {
            instance->m_eventManager->UnregisterObject(&instance->m_event);
            delete instance;
            instance = nullptr;
        }
    }

    // Whether the calling thread has a dispatcher now (for tests and diagnostics).
    static bool HasInstance() { return Slot() != nullptr; }

    // Marks `endpoint` as holding messages and wakes the thread. Any thread. Throws
    // btl::BTLEvtSetException when the event cannot be set.
    void Notify(TTaskMsgEp<M>* endpoint) {
        btl::BTLCriticalSectionLock lock(m_lock);
        bool listed = false;
        for (TTaskMsgEp<M>* pending : m_pending) listed = listed || pending == endpoint;
        if (!listed) m_pending.push_back(endpoint);
        m_event.Set();
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::vector<TTaskMsgEp<M>*> taken;
        {
            btl::BTLCriticalSectionLock lock(m_lock);
            taken.swap(m_pending);
        }
        for (TTaskMsgEp<M>* endpoint : taken) endpoint->Deliver();
        return true;
    }

private:
    explicit TTaskMsgPerThreadDispatcher(btl::BTLEventManager* eventManager)
        : m_eventManager(eventManager) {
        m_event.Create(false, false, nullptr);
        m_eventManager->RegisterObject(&m_event, this);
        m_pending.reserve(16);
    }
    ~TTaskMsgPerThreadDispatcher() = default;

    static TTaskMsgPerThreadDispatcher*& Slot() {
        static thread_local TTaskMsgPerThreadDispatcher* instance = nullptr;
        return instance;
    }

    btl::BTLEventManager* m_eventManager;
    btl::BTLEvent m_event;
    uint64_t m_refCount = 0;
    std::vector<TTaskMsgEp<M>*> m_pending;
    btl::BTLCriticalSection m_lock;
};

// A task's message endpoint. Created and destroyed on the task's thread.
template <class M>
class TTaskMsgEp {
public:
    TTaskMsgEp(btl::BTLEventManager* eventManager, ITaskMsgEpSink<M>* sink)
        : m_sink(sink), m_dispatcher(TTaskMsgPerThreadDispatcher<M>::Acquire(eventManager)) {}
    // Releases every message still queued, then the thread's dispatcher.
    ~TTaskMsgEp() {
        for (;;) {
            M* message = Pop();
            if (message == nullptr) break;
            message->Release();
        }
        TTaskMsgPerThreadDispatcher<M>::Release(this);
    }
    TTaskMsgEp(const TTaskMsgEp&) = delete;
    TTaskMsgEp& operator=(const TTaskMsgEp&) = delete;

    // Queues `message` (reference taken by the caller) and wakes the endpoint's thread.
    void Push(M* message) {
        {
            btl::BTLCriticalSectionLock lock(m_lock);
            m_queue.pushBack(message);
        }
        m_dispatcher->Notify(this);
    }

    // The oldest queued message, taken off the queue; null when none.
    M* Pop() {
        btl::BTLCriticalSectionLock lock(m_lock);
        if (m_queue.empty()) return nullptr;
        M* message = m_queue.getFirst();
        m_queue.remove(message);
        return message;
    }

    uint32_t GetCount() const {
        btl::BTLCriticalSectionLock lock(m_lock);
        return static_cast<uint32_t>(m_queue.size());
    }

    // Called by the dispatcher on the endpoint's thread.
    void Deliver() {
        const uint32_t count = GetCount();
        if (count > 0) m_sink->OnTaskMsgs(this, count);
    }

private:
    ITaskMsgEpSink<M>* m_sink;
    TTaskMsgPerThreadDispatcher<M>* m_dispatcher;
    btl::BTLIsvList<M> m_queue;
    mutable btl::BTLCriticalSection m_lock;
};

// Groups of endpoints by (group ID, endpoint ID). Any thread may post; registrations change
// under the write lock.
template <class M>
class TTaskMsgRouter {
public:
    // Stands for every endpoint of a group.
    static constexpr uint32_t c_allEndpoints = 0xFFFFFFFF;

    explicit TTaskMsgRouter(TTaskMsgPool<M>& pool) : m_pool(pool) {}
    TTaskMsgRouter(const TTaskMsgRouter&) = delete;
    TTaskMsgRouter& operator=(const TTaskMsgRouter&) = delete;

    void AddEndpoint(uint32_t groupId, uint32_t endpointId, TTaskMsgEp<M>* endpoint) {
        btl::BTLWriteLockGuard guard(m_lock);
        Group& group = FindOrAddGroup(groupId);
        for (const auto& entry : group.endpoints) {
            if (entry.first == endpointId) {
                btl::LogErr(
                    "LOGIC ERROR: an attempt was made to add a duplicate endpoint ID to "
                    "intertask message router. GrpId = %d. EpId = %d.",
                    static_cast<int>(groupId), static_cast<int>(endpointId));
                return;
            }
        }
        group.endpoints.emplace_back(endpointId, endpoint);
    }

    void RemoveEndpoint(uint32_t groupId, uint32_t endpointId) {
        btl::BTLWriteLockGuard guard(m_lock);
        Group& group = FindOrAddGroup(groupId);
        for (auto it = group.endpoints.begin(); it != group.endpoints.end(); ++it) {
            if (it->first == endpointId) {
                group.endpoints.erase(it);
                return;
            }
        }
    }

    // Takes ownership of `message`. true when it (or, for c_allEndpoints, a copy per endpoint)
    // was queued; otherwise the message returns to its pool.
    bool Post(uint32_t groupId, uint32_t endpointId, M* message) {
        bool delivered = false;
        {
            btl::BTLReadLockGuard guard(m_lock);
            const Group* group = FindGroup(groupId);
            if (group != nullptr) {
                if (endpointId != c_allEndpoints) {
                    for (const auto& entry : group->endpoints) {
                        if (entry.first == endpointId) {
                            message->SetRefCount(1);
                            entry.second->Push(message);
                            delivered = true;
                            break;
                        }
                    }
                } else if (!group->endpoints.empty()) {
                    for (const auto& entry : group->endpoints) {
                        M* copy = m_pool.Get();
                        copy->CopyContentFrom(*message);
                        copy->SetRefCount(1);
                        entry.second->Push(copy);
                    }
                    message->SetRefCount(1);
                    message->Release();
                    return true;
                }
            }
        }
        if (!delivered) {
            message->SetRefCount(1);
            message->Release();
        }
        return delivered;
    }

    TTaskMsgPool<M>& GetPool() { return m_pool; }

private:
    struct Group {
        uint32_t id;
        std::vector<std::pair<uint32_t, TTaskMsgEp<M>*>> endpoints;
    };

    const Group* FindGroup(uint32_t groupId) const {
        for (const Group& group : m_groups) {
            if (group.id == groupId) return &group;
        }
        return nullptr;
    }
    Group& FindOrAddGroup(uint32_t groupId) {
        for (Group& group : m_groups) {
            if (group.id == groupId) return group;
        }
        m_groups.push_back(Group{groupId, {}});
        return m_groups.back();
    }

    TTaskMsgPool<M>& m_pool;
    std::vector<Group> m_groups;
    btl::BTLReaderWriterLock m_lock;
};

}  // namespace itm
