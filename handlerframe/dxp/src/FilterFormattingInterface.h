#pragma once

// CFilterFormattingInterface: counts, per formatted record, the fields found equal to the value
// already output (duplicates) and the fields written, and, while duplicate-update statistics
// are enabled, the duplicate and changed record updates of a period, logged once per period.
// The statistics switch also turns on the comparison with the output value.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLClock.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace nvlhand::impl::dxp {

class CFilterFormattingInterface {
public:
    CFilterFormattingInterface() = default;
    virtual ~CFilterFormattingInterface() = default;

    virtual bool IsFilteringEnabled() const { return m_enabled; }
    virtual void CountDuplicateUpdate() { ++m_duplicateUpdates; }
    virtual void CountChangedUpdate() { ++m_changedUpdates; }

    void BeginRecord() { m_duplicateFields = m_changedFields = 0; }
    void CountDuplicateField() { ++m_duplicateFields; }
    void CountChangedField() { ++m_changedFields; }
    // Counts the record as a changed or duplicate update (when enabled); true when a field
    // was written.
    bool EndRecord();

    // Logs the period so far when enabled, then takes the new switch and period (seconds).
    void SetFilterStatistics(bool enabled, std::uint64_t periodSeconds);
    // Writes the statistics line when due (or at once with `force`) and starts a new period.
    void LogFilterStatistics(bool force);
    bool IsFilterStatisticsDue(std::time_t now) const { return m_enabled && now >= m_periodEnd; }

    std::uint64_t GetDuplicateUpdates() const { return m_duplicateUpdates; }
    std::uint64_t GetChangedUpdates() const { return m_changedUpdates; }

protected:
    // The clock the periods are measured by.
    virtual const btl::IClock& GetClock() const = 0;
    // The record set's name for its line; empty for the handler's line.
    virtual std::string GetStatisticsName() const { return std::string(); }

private:
    std::uint64_t m_duplicateFields = 0;
    std::uint64_t m_changedFields = 0;
    bool m_enabled = false;
    std::uint64_t m_period = 0;
    std::uint64_t m_changedUpdates = 0;
    std::uint64_t m_duplicateUpdates = 0;
    std::time_t m_periodStart = 0;
    std::time_t m_periodEnd = 0;
};

}  // namespace nvlhand::impl::dxp
