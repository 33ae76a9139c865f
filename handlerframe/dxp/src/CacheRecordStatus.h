#pragma once

// CCacheRecordStatus: the output cache of a record (on the record's local data) and its place
// in the routing queues. An updated record is routed: held in the suspension queue while
// suspended, in the throttle queue until its minimum update period has passed, or released at
// once; releasing formats it into the output layer. A record store keeps a copy of the record
// while it waits for its trigger or its delay.
//
// A release that fails leaves the record queued in its throttle queue, so that the next
// release pass tries it again.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLBitVec.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CacheControlStatus.h"
#include "CacheQueue.h"

namespace nvldata {
class CRecord;
class CValue;
}

namespace nvlhand::impl::dxp {

class CCacheRecordSetStatus;
class CCacheTriggerRecordStore;

class CCacheRecordStatus : public CCacheControlStatus, public CCacheQueueItem {
public:
    CCacheRecordStatus(CCacheRecordSetStatus& recordSetCache, nvldata::CRecord& record);
    ~CCacheRecordStatus() override;

    bool IsSuspended() const override;
    // Both also clear the data-driven mark.
    void Suspend(CCacheSuspensionNotifier& notifier) override;
    void Resume(CCacheSuspensionNotifier& notifier) override;
    void OnSuspensionChanged(CCacheSuspensionNotifier& notifier, bool fromParent) override;
    void Refresh(nvldata::utils::CUpdateTracker& tracker) override;
    void PublishSuspension() override;
    void Route(CCacheQueueItem& item) override;

    nvldata::CRecord& GetRecord() const override { return m_record; }
    CCacheRecordStatus& GetOwner() override { return *this; }
    bool Release() override;
    bool RerouteIfThrottled() override;
    bool RerouteIfSuspended() override;
    bool IsMoreOverdueThan(const CCacheQueueItem& other, std::uint32_t now) const override;
    bool IsDue(std::uint32_t now) const;

    // The record was changed by the transaction whose changed fields `tracker` holds.
    void OnRecordUpdated(nvldata::utils::CUpdateTracker& tracker);

    void Trigger();
    nvldata::CRecord& PrepareRecordStore();
    void DropRecordStore(bool force);
    bool HasRecordStore() const { return m_store != nullptr; }
    CCacheTriggerRecordStore* GetRecordStore() const { return m_store.get(); }
    nvldata::CRecord& GetRecordToFormat() const;
    std::uint64_t GetFormatLayer() const;

    // A reconfiguration offers the record again.
    void ReapplyConfiguration(const btl::BTLBitVec& fieldsToFormat,
                              const btl::BTLBitVec& fieldsToRecompute,
                              const std::vector<std::uint64_t>& historyResets, std::uint8_t mark,
                              bool forgetStore);

    CCacheRecordSetStatus& GetRecordSetCache() const { return m_recordSetCache; }
    bool IsInitial() const { return m_initial; }
    void ClearInitial() { m_initial = false; }
    bool IsDataDrivenSuspended() const { return m_dataDrivenSuspended; }
    void SetDataDrivenSuspended(bool on) { m_dataDrivenSuspended = on; }
    // Suspends (value true) or resumes the record from its suspension field; a value that
    // does not convert to bool resumes it.
    void ApplyDataDrivenSuspension(const nvldata::CValue& value);
    // During a reconfiguration: applies the field's current input value again (enabled), or
    // lifts a data-driven suspension (not enabled).
    void ReapplyDataDrivenSuspension(bool enabled, std::uint64_t fieldId);
    // Shows the data-driven suspension on the record's status sub-item 128, when the handler's
    // status tree has one.
    static constexpr std::uint64_t c_suspendedItemId = 128;
    void PublishDataDrivenSuspension(bool suspended);
    std::uint32_t GetLastRelease() const { return m_lastRelease; }
    std::uint8_t GetReconfigurationMark() const { return m_reconfigurationMark; }
    // The release pass in which the last failed release happened (0: none).
    std::uint64_t GetFailedPass() const { return m_failedPass; }
    void SetFailedPass(std::uint64_t pass) { m_failedPass = pass; }

    void SetStaticTexts(const std::vector<std::string>& entries) { m_staticTexts = entries; }
    const std::vector<std::string>& GetStaticTexts() const { return m_staticTexts; }

private:
    // The routing decision after an update, without the gate checks.
    bool IsHeldByGate();
    std::uint32_t Now() const;
    std::uint32_t Period() const;

    CCacheRecordSetStatus& m_recordSetCache;
    nvldata::CRecord& m_record;
    bool m_lastEffectiveSuspension;
    std::uint32_t m_lastRelease = 0;
    std::unique_ptr<CCacheTriggerRecordStore> m_store;
    std::uint8_t m_reconfigurationMark = 0;
    std::vector<std::string> m_staticTexts;
    bool m_initial = true;
    bool m_dataDrivenSuspended = false;
    std::uint64_t m_failedPass = 0;
};

}  // namespace nvlhand::impl::dxp
