#pragma once

// CCacheTriggerRecordStore: a copy of a record that waits for its trigger or its delay. The
// copy is an unidentified record of the same record set whose values live in layer 0; it
// carries a CCloneRecordStore under the transport's copy-record slot, so that code meeting the
// copy finds the record it stands for. Before the copy is destroyed the transport moves what
// its trackers hold for the copy onto the real record.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/LocalData.h>

#include <cstdint>

namespace nvldata {
class CRecord;
namespace utils {
class CUpdateTracker;
}
}  // namespace nvldata

namespace nvlhand::impl::dxp {

class CCacheRecordStatus;

class CCloneRecordStore : public nvlcmn::ILocalData {
public:
    explicit CCloneRecordStore(CCacheRecordStatus& owner) : m_owner(owner) {}
    CCacheRecordStatus& GetOwner() const { return m_owner; }

private:
    CCacheRecordStatus& m_owner;
};

class CCacheTriggerRecordStore {
public:
    explicit CCacheTriggerRecordStore(CCacheRecordStatus& owner);
    ~CCacheTriggerRecordStore();
    CCacheTriggerRecordStore(const CCacheTriggerRecordStore&) = delete;
    CCacheTriggerRecordStore& operator=(const CCacheTriggerRecordStore&) = delete;

    // Copies the real record's values of `layer` into the copy (layer 0) and moves its dirty
    // fields in `tracker` onto the copy; clears the triggered flag.
    void Capture(nvldata::utils::CUpdateTracker& tracker, std::uint64_t layer);

    nvldata::CRecord& GetCopyRecord() const { return m_copy; }
    nvldata::CRecord& GetRecord() const { return m_record; }
    bool IsTriggered() const { return m_triggered; }
    void SetTriggered(bool triggered) { m_triggered = triggered; }

private:
    CCacheRecordStatus& m_owner;
    nvldata::CRecord& m_record;
    nvldata::CRecord& m_copy;
    bool m_triggered = false;
};

}  // namespace nvlhand::impl::dxp
