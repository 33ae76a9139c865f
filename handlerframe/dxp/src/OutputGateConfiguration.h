#pragma once

// The output gates of a handler and of its record sets: each reads its weekly timetable from
// the "OutputGate" setting and, on every evaluation, compares it with the local clock. While a
// gate is closed (blocking) the transport holds back the output it covers; a change of state
// sets the model object's gate-open property and tells the transport's gate notifier (refresh
// asks for every record to be offered again when the gate opens).
//
// Both gates are open at creation, and a gate whose settings are not enabled stays open.
// Ownership: the handler cache owns the handler's gate, each record-set cache its own; the
// notifier, the host (for the status tree), the model object and the clock are borrowed. From
// the first Apply on, every evaluation also shows the gate in its status group. Threads: the
// handler's event-loop thread. Failures: Apply passes on the configuration store's exceptions and
// COutputGateScheduleException; the gate keeps its previous timetable then.

#include <HandlerFrame/DataTransportNotifiers.h>

#include <Brantel/BTLClock.h>
#include <XmlConfigStore/OutputgateProps.h>
#include <XmlConfigStore/RecordSetOutputgateProps.h>

#include <cstdint>
#include <memory>
#include <string>

#include "OutputGateSchedule.h"
#include "OutputGateStatusGroup.h"

namespace nvldata {
class CHandler;
class CRecordSet;
}  // namespace nvldata

namespace nvlhand::impl::dxp {

class IDataTransportHost;

// What both kinds of gate keep beside their settings.
class COutputGateState {
public:
    // The timetable is read in the local time of `clock`.
    explicit COutputGateState(const btl::IClock& clock) : m_clock(clock) {}

    template <class Config>
    void Configure(const Config& config) {
        if (!config.enabled) return;
        m_schedule = COutputGateSchedule::From(
            config.enableGateAt.days, config.enableGateAt.hour, config.enableGateAt.minute,
            config.disableGateAt.days, config.disableGateAt.hour, config.disableGateAt.minute);
        m_refresh = config.forceRefresh;
    }
    // True when the gate changed state (the held count then restarts).
    bool Evaluate(bool enabled);

    bool IsBlocking() const { return m_blocking; }
    bool IsRefresh() const { return m_refresh; }
    const COutputGateSchedule& GetSchedule() const { return m_schedule; }
    const boost::posix_time::ptime& GetOpeningTime() const { return m_opening; }
    const boost::posix_time::ptime& GetClosingTime() const { return m_closing; }
    void CountHeldUpdate() { ++m_held; }
    // Shows the gate's state in `group`.
    void Show(COutputGateStatusGroup& group, bool enabled) const;
    std::int32_t GetHeldCount() const { return m_held; }

private:
    const btl::IClock& m_clock;
    COutputGateSchedule m_schedule;
    bool m_blocking = false;
    bool m_refresh = false;
    boost::posix_time::ptime m_opening;
    boost::posix_time::ptime m_closing;
    std::int32_t m_held = 0;
};

class COutputGateConfiguration : public COutputgateProps {
public:
    // Sets the handler's gate-open property to true.
    COutputGateConfiguration(COutputGateNotifier& notifier, IDataTransportHost& host,
                             nvldata::CHandler& handler, const btl::IClock& clock);
    // Takes the settings from the XML text of "OutputGate" (empty: not enabled), then
    // evaluates.
    void Apply(const std::string& xmlText);
    void Evaluate();
    bool IsBlocking() const { return m_state.IsBlocking(); }
    void CountHeldUpdate() { m_state.CountHeldUpdate(); }
    const COutputGateState& GetState() const { return m_state; }

private:
    COutputGateNotifier& m_notifier;
    IDataTransportHost& m_host;
    nvldata::CHandler& m_handler;
    COutputGateState m_state;
    std::unique_ptr<COutputGateStatusGroup> m_statusGroup;
};

class CRecordSetOutputGateConfiguration : public CRecordSetOutputgateProps {
public:
    // Sets the record set's gate-open property to true (without notification).
    CRecordSetOutputGateConfiguration(COutputGateNotifier& notifier, IDataTransportHost& host,
                                      nvldata::CRecordSet& recordSet, const btl::IClock& clock);
    void Apply(const std::string& xmlText);
    void Evaluate();
    bool IsBlocking() const { return m_state.IsBlocking(); }
    void CountHeldUpdate() { m_state.CountHeldUpdate(); }
    const COutputGateState& GetState() const { return m_state; }

private:
    COutputGateNotifier& m_notifier;
    IDataTransportHost& m_host;
    nvldata::CRecordSet& m_recordSet;
    COutputGateState m_state;
    std::unique_ptr<COutputGateStatusGroup> m_statusGroup;
};

}  // namespace nvlhand::impl::dxp
