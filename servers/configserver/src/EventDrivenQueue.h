#pragma once

// An unbounded first-in-first-out queue of owned items that wakes one thread's event manager.
// Post may be called from any thread; the items are handed, one per signal, to the sink on
// the thread that runs the event manager. The event stays signalled while items remain, so a
// burst of items never starves the owning thread's timers and connections.

#include <Brantel/BTLCriticalSection.h>
#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

template <class TItem>
class TEventDrivenQueue : public btl::IBTLEventManagerSink {
public:
    class ISink {
    public:
        virtual ~ISink() = default;
        // Called on the owning thread with the item's holder. The sink may take the item out
        // of the holder to keep it; an item left in the holder is deleted after the call.
        virtual void ProcessItem(std::unique_ptr<TItem>& item) = 0;
    };

    // Registers the queue's event in `eventManager`, which must outlive the queue or be
    // detached first. Throws btl::BTLEvtCreateException when the event cannot be made.
    TEventDrivenQueue(btl::BTLEventManager& eventManager, ISink& sink) : sink_(sink) {
        event_.Create(true, false, nullptr);
        eventManager_.store(&eventManager);
        eventManager.RegisterObject(&event_, this);
    }
    ~TEventDrivenQueue() { Detach(); }
    TEventDrivenQueue(const TEventDrivenQueue&) = delete;
    TEventDrivenQueue& operator=(const TEventDrivenQueue&) = delete;

    // Any thread. Appends the item and signals the event; a failure to signal throws
    // btl::BTLEvtSetException with the item left queued.
    void Post(std::unique_ptr<TItem> item) {
        std::lock_guard<btl::BTLCriticalSection> guard(lock_);
        items_.push_back(std::move(item));
        event_.Set();
    }

    // Owning thread only. Takes the head item, resets the event when none remains, and
    // processes the item outside the lock so that the sink may post again.
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        std::unique_ptr<TItem> item;
        {
            std::lock_guard<btl::BTLCriticalSection> guard(lock_);
            if (!items_.empty()) {
                item = std::move(items_.front());
                items_.pop_front();
            }
            if (items_.empty()) event_.Reset();
        }
        if (item) sink_.ProcessItem(item);
        return true;
    }
    bool OnObjectAbandoned(const btl::IBTLKernelObject*) override { return true; }

    // Unregisters the event and deletes every item still queued without processing it.
    void Detach() {
        btl::BTLEventManager* eventManager = eventManager_.exchange(nullptr);
        if (eventManager != nullptr) eventManager->UnregisterObject(&event_);
        std::lock_guard<btl::BTLCriticalSection> guard(lock_);
        items_.clear();
    }

    size_t Size() const {
        std::lock_guard<btl::BTLCriticalSection> guard(lock_);
        return items_.size();
    }

private:
    std::atomic<btl::BTLEventManager*> eventManager_{nullptr};
    btl::BTLEvent event_;
    std::deque<std::unique_ptr<TItem>> items_;
    mutable btl::BTLCriticalSection lock_;
    ISink& sink_;
};
