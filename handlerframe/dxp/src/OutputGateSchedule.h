#pragma once

// The weekly timetable of an output gate and its evaluation against a local date and time.
// Only whole minutes count: the gate is open during its opening minute and closed during its
// closing minute. Besides the state, evaluation gives the opening and closing times that
// bracket now (for display).
//
// Modes: daily (every day), weekday (Monday to Friday; open across the weekend when the
// window spans midnight, closed otherwise) and weekly (from one weekday to another).
// Weekdays are 0 Sunday to 6 Saturday. Pure values; any thread.

#include <Brantel/BTLException.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace nvlhand::impl::dxp {

// Settings that describe no timetable (a weekly gate without days, or day numbers above 7).
class COutputGateScheduleException : public btl::BTLException {
public:
    explicit COutputGateScheduleException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

struct COutputGateSchedule {
    bool daily = true;
    bool weekday = false;
    std::int16_t openDay = -1;
    std::int16_t closeDay = -1;
    std::int16_t openHour = 0;
    std::int16_t openMinute = 0;
    std::int16_t closeHour = 0;
    std::int16_t closeMinute = 0;

    struct Outcome {
        bool open = true;
        boost::posix_time::ptime opening;
        boost::posix_time::ptime closing;
    };

    // From the configured day lists (1 Monday .. 7 Sunday, 0 also Sunday) and times: 7 opening
    // days make a daily gate, 5 a weekday gate, anything else a weekly one. Throws
    // COutputGateScheduleException for a weekly gate without days or with a day above 7.
    static COutputGateSchedule From(const std::vector<std::int32_t>& openDays,
                                    std::int32_t openHour, std::int32_t openMinute,
                                    const std::vector<std::int32_t>& closeDays,
                                    std::int32_t closeHour, std::int32_t closeMinute);

    Outcome Evaluate(const boost::posix_time::ptime& now) const;
};

// The text form of a gate time: "2026-Dec-17 08:00:00", or "not-a-date-time".
std::string GateTimeText(const boost::posix_time::ptime& time);

}  // namespace nvlhand::impl::dxp
