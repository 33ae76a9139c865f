#pragma once

// CCacheControlStatus: the part shared by the handler, record-set and record caches: the
// object's own suspension flag and the operations through which suspension, refresh and
// routing pass down the levels. The effective suspension of a level is its own flag or that of
// any level above it.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/LocalData.h>

namespace nvldata::utils {
class CUpdateTracker;
}

namespace nvlhand::impl::dxp {

class CCacheSuspensionNotifier;
class CCacheQueueItem;

class CCacheControlStatus : public nvlcmn::ILocalData {
public:
    CCacheControlStatus() = default;
    CCacheControlStatus(const CCacheControlStatus&) = delete;
    CCacheControlStatus& operator=(const CCacheControlStatus&) = delete;
    ~CCacheControlStatus() override = default;

    virtual bool IsSuspended() const { return m_suspended; }
    // Set or clear the own flag; a change is pushed down and published into the data model.
    virtual void Suspend(CCacheSuspensionNotifier& notifier) { SetSuspended(notifier, true); }
    virtual void Resume(CCacheSuspensionNotifier& notifier) { SetSuspended(notifier, false); }
    virtual void OnSuspensionChanged(CCacheSuspensionNotifier& notifier, bool fromParent) = 0;
    // Offers the object's records for output again, marking their fields dirty in `tracker`.
    virtual void Refresh(nvldata::utils::CUpdateTracker& tracker) = 0;
    virtual void PublishSuspension() = 0;
    virtual void Route(CCacheQueueItem& item) = 0;

    bool IsOwnSuspended() const { return m_suspended; }

private:
    void SetSuspended(CCacheSuspensionNotifier& notifier, bool suspend) {
        if (m_suspended == suspend) return;
        m_suspended = suspend;
        OnSuspensionChanged(notifier, false);
        PublishSuspension();
    }

    bool m_suspended = false;
};

}  // namespace nvlhand::impl::dxp
