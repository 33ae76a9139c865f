#include "OutputGateConfiguration.h"

#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <ctime>

namespace nvlhand::impl::dxp {

namespace {

// The clock's wall-clock time as local time, to the millisecond.
boost::posix_time::ptime LocalTimeOf(const btl::IClock& clock) {
    using namespace boost::posix_time;
    const std::int64_t now_ms = clock.GetUtcTime_ms();
    const std::int64_t seconds_part = now_ms >= 0 ? now_ms / 1000 : -((-now_ms + 999) / 1000);
    const std::time_t now_s = static_cast<std::time_t>(seconds_part);
    std::tm t{};
    localtime_r(&now_s, &t);
    return ptime(boost::gregorian::date(static_cast<unsigned short>(t.tm_year + 1900),
                                        static_cast<unsigned short>(t.tm_mon + 1),
                                        static_cast<unsigned short>(t.tm_mday)),
                 hours(t.tm_hour) + minutes(t.tm_min) + seconds(t.tm_sec) +
                     milliseconds(now_ms - seconds_part * 1000));
}

}  // namespace

bool COutputGateState::Evaluate(bool enabled) {
    bool changed = false;
    if (enabled) {
        const COutputGateSchedule::Outcome outcome = m_schedule.Evaluate(LocalTimeOf(m_clock));
        m_opening = outcome.opening;
        m_closing = outcome.closing;
        if (outcome.open == m_blocking) {
            m_blocking = !outcome.open;
            changed = true;
        }
    } else if (m_blocking) {
        m_blocking = false;
        changed = true;
    }
    if (changed) m_held = 0;
    return changed;
}

void COutputGateState::Show(COutputGateStatusGroup& group, bool enabled) const {
    group.Update(enabled, m_opening, m_closing, m_refresh, !m_blocking, m_held);
}

// ---- the handler's gate ----

COutputGateConfiguration::COutputGateConfiguration(COutputGateNotifier& notifier,
                                                   IDataTransportHost& host,
                                                   nvldata::CHandler& handler,
                                                   const btl::IClock& clock)
    : m_notifier(notifier), m_host(host), m_handler(handler), m_state(clock) {
    m_handler.Properties().SetBool(nvldata::CHandler::prop_OutputGateOpen, true, true);
}

void COutputGateConfiguration::Apply(const std::string& xmlText) {
    if (!m_statusGroup) m_statusGroup = std::make_unique<COutputGateStatusGroup>(m_host, nullptr);
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xmlText);
    m_state.Configure(GetConfig());
    Evaluate();
}

void COutputGateConfiguration::Evaluate() {
    const bool enabled = GetConfig().enabled;
    if (m_state.Evaluate(enabled)) {
        const bool open = !m_state.IsBlocking();
        m_handler.Properties().SetBool(nvldata::CHandler::prop_OutputGateOpen, open, true);
        if (open)
            m_notifier.OnHandlerGateOpened(m_state.IsRefresh());
        else
            m_notifier.OnHandlerGateClosed();
    }
    if (m_statusGroup) m_state.Show(*m_statusGroup, enabled);
}

// ---- a record set's gate ----

CRecordSetOutputGateConfiguration::CRecordSetOutputGateConfiguration(COutputGateNotifier& notifier,
                                                                     IDataTransportHost& host,
                                                                     nvldata::CRecordSet& recordSet,
                                                                     const btl::IClock& clock)
    : m_notifier(notifier), m_host(host), m_recordSet(recordSet), m_state(clock) {
    m_recordSet.Properties().SetBool(nvldata::CRecordSet::prop_OutputGateOpen, true, false);
}

void CRecordSetOutputGateConfiguration::Apply(const std::string& xmlText) {
    if (!m_statusGroup)
        m_statusGroup = std::make_unique<COutputGateStatusGroup>(m_host, &m_recordSet);
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xmlText);
    m_state.Configure(GetConfig());
    Evaluate();
}

void CRecordSetOutputGateConfiguration::Evaluate() {
    const bool enabled = GetConfig().enabled;
    if (m_state.Evaluate(enabled)) {
        const bool open = !m_state.IsBlocking();
        m_recordSet.Properties().SetBool(nvldata::CRecordSet::prop_OutputGateOpen, open, true);
        if (open)
            m_notifier.OnRecordSetGateOpened(m_recordSet, m_state.IsRefresh());
        else
            m_notifier.OnRecordSetGateClosed(m_recordSet);
    }
    if (m_statusGroup) m_state.Show(*m_statusGroup, enabled);
}

}  // namespace nvlhand::impl::dxp
