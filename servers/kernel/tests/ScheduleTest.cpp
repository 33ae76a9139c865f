// The handler run schedule: the record built from the scheduled restart settings and the run
// window at minute resolution, daily and weekly.

#include <XmlConfigStore/ScheduleTime.h>

#include <gtest/gtest.h>

#include "../src/Schedule.h"

namespace {

CSchedule Make(std::vector<int32_t> startDays, int rh, int rm, std::vector<int32_t> stopDays,
               int sh, int sm, bool enabled = true) {
    return CSchedule::FromSettings(enabled, ScheduleTime{startDays, rh, rm},
                                   ScheduleTime{stopDays, sh, sm});
}

TEST(Schedule, RunWindow) {
    const std::vector<int32_t> everyDay{1, 2, 3, 4, 5, 6, 7};
    const CSchedule nightStop = Make(everyDay, 6, 0, everyDay, 22, 0);
    const CSchedule dayStop = Make(everyDay, 17, 0, everyDay, 9, 0);
    const CSchedule equal = Make(everyDay, 12, 0, everyDay, 12, 0);
    // Stop Friday 20:00, resume Sunday 18:00 (7 and 0 both mean Sunday).
    const CSchedule weekend = Make({7}, 18, 0, {5}, 20, 0);
    const CSchedule sameDay = Make({3}, 18, 0, {3}, 8, 0);
    struct Case {
        const char* what;
        const CSchedule& schedule;
        int day, hour, minute;
        bool inside;
    };
    const Case cases[] = {
        {"daily night stop 21:59", nightStop, 2, 21, 59, true},
        {"daily night stop 22:00", nightStop, 2, 22, 0, false},
        {"daily night stop 05:59", nightStop, 3, 5, 59, false},
        {"daily night stop 06:00", nightStop, 3, 6, 0, true},
        {"daily day stop 08:59", dayStop, 1, 8, 59, true},
        {"daily day stop 09:00", dayStop, 1, 9, 0, false},
        {"daily day stop 16:59", dayStop, 1, 16, 59, false},
        {"daily day stop 17:00", dayStop, 1, 17, 0, true},
        {"equal times 11:59", equal, 4, 11, 59, true},
        {"equal times 12:00", equal, 4, 12, 0, false},
        {"equal times 12:01", equal, 4, 12, 1, true},
        {"weekly Saturday noon", weekend, 6, 12, 0, false},
        {"weekly Saturday midnight", weekend, 6, 0, 0, false},
        {"weekly Monday", weekend, 1, 3, 0, true},
        {"weekly Thursday late", weekend, 4, 23, 59, true},
        {"weekly Friday 19:59", weekend, 5, 19, 59, true},
        {"weekly Friday 20:00", weekend, 5, 20, 0, false},
        {"weekly Sunday 17:59", weekend, 0, 17, 59, false},
        {"weekly Sunday 18:00", weekend, 0, 18, 0, true},
        {"same day, other day", sameDay, 2, 12, 0, true},
        {"same day, before stop", sameDay, 3, 7, 59, true},
        {"same day, stopped", sameDay, 3, 12, 0, false},
        {"same day, resumed", sameDay, 3, 18, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.schedule.IsInRunWindow(c.day, c.hour, c.minute), c.inside) << c.what;
    }
}

TEST(Schedule, RecordsAndTexts) {
    const std::vector<int32_t> everyDay{1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* what;
        CSchedule schedule;
        bool enabled, daily;
        uint16_t resumeDay, stopDay;
        const char* resumeText;
        const char* stopText;
    };
    const Case cases[] = {
        {"weekly", Make({7}, 18, 5, {5}, 20, 0), true, false, 0, 5, "Sun 18:05", "Fri 20:00"},
        {"daily", Make(everyDay, 6, 0, {}, 22, 0), true, true, 65535, 65535, "06:00", "22:00"},
        {"disabled", Make({1}, 6, 0, {2}, 22, 0, false), false, false, 0, 0, "", ""},
        // A weekly schedule that cannot be placed in the week is ignored.
        {"weekly without stop day", Make({1}, 6, 0, {}, 22, 0), false, false, 0, 0, "", ""},
        {"weekly day 9", Make({9}, 6, 0, {2}, 22, 0), false, false, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.schedule.m_enabled, c.enabled);
        EXPECT_EQ(c.schedule.m_daily, c.daily);
        EXPECT_EQ(c.schedule.m_resumeDay, c.resumeDay);
        EXPECT_EQ(c.schedule.m_stopDay, c.stopDay);
        EXPECT_EQ(c.schedule.m_resumeText, c.resumeText);
        EXPECT_EQ(c.schedule.m_stopText, c.stopText);
        if (!c.enabled) {
            EXPECT_TRUE(c.schedule.IsInRunWindow(6, 12, 0));
        }
    }
}

}  // namespace
