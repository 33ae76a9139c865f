// Output gates: the weekly timetable against a clock the test sets, and what opening and
// closing the handler's and a record set's gate do to the output.

#include <XmlConfigStore/OutputgateProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordSetOutputgateProps.h>

#include <gtest/gtest.h>

#include <ctime>

#include "OutputGateConfiguration.h"
#include "OutputGateSchedule.h"
#include "StatusTestSupport.h"
#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using nvlhand::impl::dxp::COutputGateSchedule;
using nvlhand::impl::dxp::COutputGateScheduleException;
using nvlhand::impl::dxp::GateTimeText;
using Strings = std::vector<std::string>;
using Days = std::vector<std::int32_t>;

const Days c_daily{1, 2, 3, 4, 5, 6, 7};
const Days c_weekdays{1, 2, 3, 4, 5};

// 14 December 2026 is a Monday.
boost::posix_time::ptime At(int day, int hour, int minute) {
    return {boost::gregorian::date(2026, 12, day),
            boost::posix_time::hours(hour) + boost::posix_time::minutes(minute)};
}

struct TimetableCase {
    const char* name;
    Days openDays;
    int openHour, openMinute;
    Days closeDays;
    int closeHour, closeMinute;
    int day, hour, minute;
    bool open;
    const char* opening;  // null: not checked
    const char* closing;
};

TEST(OutputGateSchedule, EvaluatesEachKindOfTimetable) {
    const TimetableCase cases[] = {
        {"daily before", c_daily, 8, 0, c_daily, 18, 0, 17, 7, 59, false, "2026-Dec-17 08:00:00",
         "2026-Dec-16 18:00:00"},
        {"daily opening minute", c_daily, 8, 0, c_daily, 18, 0, 17, 8, 0, true,
         "2026-Dec-17 08:00:00", "2026-Dec-17 18:00:00"},
        {"daily last minute", c_daily, 8, 0, c_daily, 18, 0, 17, 17, 59, true, nullptr, nullptr},
        {"daily closing minute", c_daily, 8, 0, c_daily, 18, 0, 17, 18, 0, false,
         "2026-Dec-18 08:00:00", "2026-Dec-17 18:00:00"},
        {"overnight late", c_daily, 22, 0, c_daily, 6, 0, 17, 23, 0, true, "2026-Dec-17 22:00:00",
         "2026-Dec-18 06:00:00"},
        {"overnight early", c_daily, 22, 0, c_daily, 6, 0, 17, 5, 0, true, "2026-Dec-16 22:00:00",
         "2026-Dec-17 06:00:00"},
        {"overnight midday", c_daily, 22, 0, c_daily, 6, 0, 17, 12, 0, false, nullptr, nullptr},
        {"same minute", c_daily, 12, 0, c_daily, 12, 0, 17, 12, 0, false, "2026-Dec-17 12:00:00",
         "2026-Dec-17 11:59:00"},
        {"same minute after", c_daily, 12, 0, c_daily, 12, 0, 17, 12, 1, true, nullptr,
         "2026-Dec-18 11:59:00"},
        {"weekday on Saturday", c_weekdays, 8, 0, c_weekdays, 18, 0, 19, 10, 0, false,
         "2026-Dec-21 08:00:00", "2026-Dec-18 18:00:00"},
        {"weekday overnight on Sunday", c_weekdays, 20, 0, c_weekdays, 6, 0, 20, 10, 0, true,
         "2026-Dec-18 20:00:00", "2026-Dec-21 06:00:00"},
        {"weekday Monday morning", c_weekdays, 8, 0, c_weekdays, 18, 0, 14, 7, 0, false,
         "2026-Dec-14 08:00:00", "2026-Dec-11 18:00:00"},
        {"weekly Wednesday", {1}, 9, 0, {5}, 17, 0, 16, 12, 0, true, "2026-Dec-14 09:00:00",
         "2026-Dec-18 17:00:00"},
        {"weekly Friday close", {1}, 9, 0, {5}, 17, 0, 18, 17, 0, false, nullptr, nullptr},
        {"weekly Saturday", {1}, 9, 0, {5}, 17, 0, 19, 12, 0, false, "2026-Dec-21 09:00:00",
         "2026-Dec-18 17:00:00"},
        {"weekly Monday open", {1}, 9, 0, {5}, 17, 0, 14, 9, 0, true, nullptr, nullptr},
        {"same day spanning the week, inside", {1}, 9, 0, {1}, 8, 0, 14, 8, 30, false, nullptr,
         nullptr},
        {"same day spanning the week, before", {1}, 9, 0, {1}, 8, 0, 14, 7, 59, true, nullptr,
         nullptr},
        {"same day spanning the week, Tuesday", {1}, 9, 0, {1}, 8, 0, 15, 3, 0, true,
         "2026-Dec-14 09:00:00", "2026-Dec-21 08:00:00"},
        {"Sunday as 0 and 7", {0}, 9, 0, {7}, 17, 0, 20, 12, 0, true, nullptr, nullptr},
    };
    for (const TimetableCase& c : cases) {
        const COutputGateSchedule schedule = COutputGateSchedule::From(
            c.openDays, c.openHour, c.openMinute, c.closeDays, c.closeHour, c.closeMinute);
        const auto outcome = schedule.Evaluate(At(c.day, c.hour, c.minute));
        EXPECT_EQ(outcome.open, c.open) << c.name;
        if (c.opening) {
            EXPECT_EQ(GateTimeText(outcome.opening), c.opening) << c.name;
        }
        if (c.closing) {
            EXPECT_EQ(GateTimeText(outcome.closing), c.closing) << c.name;
        }
    }
}

TEST(OutputGateSchedule, AWeeklyGateNeedsValidDays) {
    EXPECT_THROW(COutputGateSchedule::From({}, 9, 0, {5}, 17, 0), COutputGateScheduleException);
    EXPECT_THROW(COutputGateSchedule::From({1}, 9, 0, {}, 17, 0), COutputGateScheduleException);
    EXPECT_THROW(COutputGateSchedule::From({8}, 9, 0, {5}, 17, 0), COutputGateScheduleException);
}

// A pipeline whose handler has the output-gate feature and a clock the test moves.
struct GatePipeline : Pipeline {
    GatePipeline() {
        configHandler->Properties().SetInt(nvlcfg::CHandler::rt_Type, 0x4000000 | 2, true);
        SetTime(17, 7, 59);
    }
    // Sets the clock to the local time `hour`:`minute` on `day` December 2026.
    void SetTime(int day, int hour, int minute) {
        std::tm local{};
        local.tm_year = 2026 - 1900;
        local.tm_mon = 11;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_isdst = -1;
        clock.SetUtc_s(static_cast<std::int64_t>(std::mktime(&local)));
    }
    template <class Bag>
    static Bag DailyGate(bool enabled, bool refresh) {
        typename Bag::Config config;
        config.enabled = enabled;
        config.forceRefresh = refresh;
        config.enableGateAt = {c_daily, 8, 0};
        config.disableGateAt = {c_daily, 18, 0};
        Bag bag;
        bag.SetConfig(config);
        return bag;
    }
    void SetHandlerGate(bool enabled, bool refresh) {
        auto bag = DailyGate<COutputgateProps>(enabled, refresh);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, configHandler,
                                                              nvlcfg::CHandler::OutputGate);
    }
    void SetRecordSetGate(bool enabled, bool refresh) {
        auto bag = DailyGate<CRecordSetOutputgateProps>(enabled, refresh);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, configSet,
                                                              nvlcfg::CRecordSet::OutputGate);
    }
    void TickAt(int hour, int minute) {
        SetTime(17, hour, minute);
        transport.OnHandlerTimer();
    }
    bool HandlerGateOpen() {
        return handler->Properties().GetBool(nvldata::CHandler::prop_OutputGateOpen);
    }
};

TEST(DataTransportOutputGate, TheDailyHandlerGateHoldsOutputAndRefreshesWhenItOpens) {
    GatePipeline p;
    p.Write(*p.r1, {{"F0", "before"}});
    p.watch.Take();
    p.SetHandlerGate(true, true);  // 07:59: closed
    EXPECT_FALSE(p.HandlerGateOpen());
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO,
                          "Output gate disabling output: all updates will be discarded."),
              1);
    p.Write(*p.r1, {{"F0", "held"}});
    p.Write(*p.r2, {{"F1", "held2"}});
    EXPECT_TRUE(p.watch.Take().empty());
    EXPECT_EQ(p.transport.GetHandlerCache()->GetOutputGate()->GetState().GetHeldCount(), 2);

    p.TickAt(8, 0);
    EXPECT_TRUE(p.HandlerGateOpen());
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Output gate enabling output"), 1);
    EXPECT_EQ(p.Out(*p.r1, "F0"), "held");
    EXPECT_EQ(p.Out(*p.r2, "F1"), "held2");

    p.TickAt(17, 59);
    p.Write(*p.r1, {{"F0", "open"}});
    EXPECT_EQ(p.Out(*p.r1, "F0"), "open");
    p.TickAt(18, 0);
    EXPECT_FALSE(p.HandlerGateOpen());
    p.Write(*p.r1, {{"F0", "late"}});
    EXPECT_EQ(p.Out(*p.r1, "F0"), "open");
}

TEST(DataTransportOutputGate, WithoutRefreshWhatWaitedIsDiscardedWhenTheGateOpens) {
    GatePipeline p;
    p.SetRecordSetGate(true, false);
    EXPECT_TRUE(p.transport.RecordSetCacheOf(*p.recordSet)->IsGateBlocking());
    EXPECT_FALSE(p.recordSet->Properties().GetBool(nvldata::CRecordSet::prop_OutputGateOpen));
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Output gate disabling output for record set [RS]"),
              1);
    p.Write(*p.r1, {{"F0", "dropped"}});
    p.TickAt(8, 0);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Output gate enabling output for record set [RS]"),
              1);
    EXPECT_TRUE(p.OutNull(*p.r1, "F0"));
    p.Write(*p.r1, {{"F1", "new"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F1=new"}));
}

TEST(DataTransportOutputGate, OpeningWithoutRefreshDropsWhatWaitedAndSaysItOpens) {
    GatePipeline p;
    p.SetHandlerGate(true, false);
    p.Write(*p.r1, {{"F0", "dropped"}});
    p.log.Clear();
    p.TickAt(8, 0);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Output gate enabling output"), 1);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Output gate disabling output"), 0);
    EXPECT_TRUE(p.OutNull(*p.r1, "F0"));
}

TEST(DataTransportOutputGate, DisablingAClosedGateOpensItWithTheKeptRefreshFlag) {
    GatePipeline p;
    p.SetHandlerGate(true, true);
    p.Write(*p.r1, {{"F0", "held"}});
    p.SetHandlerGate(false, false);
    EXPECT_TRUE(p.HandlerGateOpen());
    EXPECT_EQ(p.Out(*p.r1, "F0"), "held");
}

TEST(DataTransportOutputGate, HandlersWithoutTheGateFeatureIgnoreTheSetting) {
    GatePipeline p;
    p.configHandler->Properties().SetInt(nvlcfg::CHandler::rt_Type, 2, true);
    p.SetHandlerGate(true, true);
    EXPECT_EQ(p.transport.GetHandlerCache()->GetOutputGate(), nullptr);
    p.Write(*p.r1, {{"F0", "x"}});
    EXPECT_EQ(p.Out(*p.r1, "F0"), "x");
}

TEST(DataTransportOutputGate, BadGateSettingsAreLoggedAndKeepTheGateAsItWas) {
    GatePipeline p;
    COutputgateProps::Config config;
    config.enabled = true;
    config.enableGateAt = {{8}, 8, 0};
    config.disableGateAt = {{5}, 18, 0};
    COutputgateProps bag;
    bag.SetConfig(config);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, p.configHandler,
                                                          nvlcfg::CHandler::OutputGate);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_ERROR, "Failed to update output gate for handler [OUT]"),
              1);
    EXPECT_TRUE(p.HandlerGateOpen());
}

// The gate's status group: enabled (121), opening (122) and closing (123) time, refresh (124),
// open (125) and the updates held while closed (126), under the group item (120).
std::string ShownGate(const nvlstatus::CStatusDataItem& parent) {
    std::string text;
    for (std::uint16_t metadata = 121; metadata <= 126; ++metadata)
        text += (text.empty() ? "" : "|") + StatusTree::Shown(parent, metadata);
    return text;
}

TEST(DataTransportOutputGateStatus, TheHandlerGateShowsItsTimetableStateAndHeldUpdates) {
    GatePipeline p;
    StatusTree tree;
    p.host.status = &tree.status;
    p.SetHandlerGate(true, true);  // Thursday 07:59: closed
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Creating output gate status group."), 1);
    const nvlstatus::CStatusDataItem* group = tree.Root().GetSubItem(std::uint64_t{8}, true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetMetadataID(), 120);
    EXPECT_EQ(group->GetHierarchyPosition(), nvlstatus::posHandlerSubItem);
    EXPECT_EQ(ShownGate(tree.Root()), "1|2026-Dec-17 08:00:00|2026-Dec-16 18:00:00|1|0|0");

    p.Write(*p.r1, {{"F0", "held"}});
    p.Write(*p.r2, {{"F0", "held"}});
    p.TickAt(7, 59);
    EXPECT_EQ(ShownGate(tree.Root()), "1|2026-Dec-17 08:00:00|2026-Dec-16 18:00:00|1|0|2");
    p.TickAt(8, 0);  // open: the count starts again
    EXPECT_EQ(ShownGate(tree.Root()), "1|2026-Dec-17 08:00:00|2026-Dec-17 18:00:00|1|1|0");

    p.SetHandlerGate(false, false);
    EXPECT_EQ(ShownGate(tree.Root()), "0|-|-|2|2|-1");
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Creating output gate status group."), 1);
}

TEST(DataTransportOutputGateStatus, ARecordSetGateShowsUnderItsRecordSetOnceTheItemExists) {
    GatePipeline p;
    StatusTree tree;
    p.host.status = &tree.status;
    // Settings that arrive before the record set has a status item show at the next tick.
    p.SetRecordSetGate(true, false);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "Creating output gate status group."), 0);
    nvlstatus::CStatusDataItem& setItem = tree.AddRecordSetItem(*p.recordSet);
    p.TickAt(18, 0);
    const nvlstatus::CStatusDataItem* group = StatusTree::ByMetadata(setItem, 120);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetHierarchyPosition(), nvlstatus::posRecordSetSubItem);
    EXPECT_EQ(ShownGate(setItem), "1|2026-Dec-18 08:00:00|2026-Dec-17 18:00:00|0|0|0");
    EXPECT_EQ(StatusTree::ByMetadata(tree.Root(), 120), nullptr);
}

}  // namespace
}  // namespace dxptest
