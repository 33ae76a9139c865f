#include "OutputGateSchedule.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace nvlhand::impl::dxp {

namespace {

using boost::gregorian::date;
using boost::gregorian::days;
using boost::posix_time::hours;
using boost::posix_time::minutes;
using boost::posix_time::ptime;

std::int16_t WeekdayOf(std::int32_t configured) {
    if (configured < 0 || configured > 7)
        throw COutputGateScheduleException("Output gate day number " + std::to_string(configured) +
                                           " is not a day of the week (1 Monday to 7 Sunday)");
    return static_cast<std::int16_t>(configured == 7 ? 0 : configured);
}

}  // namespace

COutputGateSchedule COutputGateSchedule::From(const std::vector<std::int32_t>& openDays,
                                              std::int32_t openHour, std::int32_t openMinute,
                                              const std::vector<std::int32_t>& closeDays,
                                              std::int32_t closeHour, std::int32_t closeMinute) {
    COutputGateSchedule schedule;
    schedule.openHour = static_cast<std::int16_t>(openHour);
    schedule.openMinute = static_cast<std::int16_t>(openMinute);
    schedule.closeHour = static_cast<std::int16_t>(closeHour);
    schedule.closeMinute = static_cast<std::int16_t>(closeMinute);
    schedule.daily = openDays.size() == 7;
    schedule.weekday = openDays.size() == 5;
    if (schedule.daily) return schedule;
    if (schedule.weekday) {
        schedule.openDay = WeekdayOf(openDays.front());
        schedule.closeDay = WeekdayOf(openDays[4]);
        return schedule;
    }
    if (openDays.empty() || closeDays.empty())
        throw COutputGateScheduleException("Weekly output gate without opening or closing day");
    schedule.openDay = WeekdayOf(openDays.front());
    schedule.closeDay = WeekdayOf(closeDays.front());
    return schedule;
}

COutputGateSchedule::Outcome COutputGateSchedule::Evaluate(const ptime& now) const {
    const date today = now.date();
    const int n = today.day_of_week().as_number();  // 0 Sunday
    const int hm = static_cast<int>(now.time_of_day().hours() * 100 + now.time_of_day().minutes());
    const int open = openHour * 100 + openMinute;
    const int close = closeHour * 100 + closeMinute;
    auto at = [&](int dayOffset, int hour, int minute) {
        return ptime(today + days(dayOffset), hours(hour) + minutes(minute));
    };
    auto opening = [&](int dayOffset) { return at(dayOffset, openHour, openMinute); };
    auto closing = [&](int dayOffset) { return at(dayOffset, closeHour, closeMinute); };
    const minutes oneMinute(1);

    // One window per day, `back` days to the previous and `ahead` days to the next one.
    auto window = [&](int back, int ahead) -> Outcome {
        if (close < open) {
            if (hm < close) return {true, opening(-back), closing(0)};
            if (hm < open) return {false, opening(0), closing(0)};
            return {true, opening(0), closing(ahead)};
        }
        if (close == open) {
            if (hm == open) return {false, opening(0), closing(0) - oneMinute};
            if (hm < open) return {true, opening(-back), closing(0) - oneMinute};
            return {true, opening(0), closing(ahead) - oneMinute};
        }
        if (hm < open) return {false, opening(0), closing(-back)};
        if (hm < close) return {true, opening(0), closing(0)};
        return {false, opening(ahead), closing(0)};
    };

    if (daily) return window(1, 1);
    if (weekday) {
        if (n >= 1 && n <= 5) return window(n == 1 ? 3 : 1, n == 5 ? 3 : 1);
        const int toFriday = n == 6 ? 1 : 2;
        const int toMonday = n == 6 ? 2 : 1;
        if (close < open) return {true, opening(-toFriday), closing(toMonday)};
        if (close == open) return {true, opening(-toFriday), closing(toMonday) - oneMinute};
        return {false, opening(toMonday), closing(-toFriday)};
    }

    const int a = openDay;
    const int b = closeDay;
    if (a == b) {
        if (n == a) return window(7, 7);
        const int since = (n - a + 7) % 7;
        const int until = (a - n + 7) % 7;
        if (close < open) return {true, opening(-since), closing(until)};
        if (close == open) return {true, opening(-since), closing(until) - oneMinute};
        return {false, opening(until), closing(-since)};
    }
    const bool outside = b >= a ? (n >= b || n <= a) : (n >= b && n <= a);
    const bool closed = outside && (n != b || hm >= close) && (n != a || hm < open);
    if (closed) return {false, opening((a - n + 7) % 7), closing(-((n - b + 7) % 7))};
    return {true, opening(-((n - a + 7) % 7)), closing((b - n + 7) % 7)};
}

std::string GateTimeText(const ptime& time) { return boost::posix_time::to_simple_string(time); }

}  // namespace nvlhand::impl::dxp
