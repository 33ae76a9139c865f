// Duplicate-update statistics: what a period counts and the line it logs, at handler and at
// record-set level.

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "TransportTestSupport.h"

namespace dxptest {
namespace {

TEST(DataTransportFilterStatistics, DuplicateUpdatesAreDroppedCountedAndLogged) {
    Pipeline p;
    p.configHandler->Properties().SetInt(nvlcfg::CHandler::Filtering, 60, true);
    p.Write(*p.r1, {{"F0", "1"}, {"F1", "x"}});
    p.watch.Take();
    for (int i = 0; i < 3; ++i) p.Write(*p.r1, {{"F0", "1"}, {"F1", "x"}});
    EXPECT_TRUE(p.watch.Take().empty());  // all duplicates: nothing reaches the output layer
    p.transport.GetHandlerCache()->LogFilterStatistics(true);

    std::vector<std::string> lines;
    for (const std::string& line : p.log.At(btl::LOG_LEVEL_INFO))
        if (line.rfind("[FILTER]", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\[FILTER\] FROM:\d\d:\d\d:\d\d TO:\d\d:\d\d:\d\d DUP:3 TOT:4 PCT:75\.00%)")))
        << lines[0];

    // A new period starts empty.
    p.log.Clear();
    p.transport.GetHandlerCache()->LogFilterStatistics(true);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "DUP:0 TOT:0 PCT:0.00%"), 1);
}

TEST(DataTransportFilterStatistics, APeriodEndsByTheModelClock) {
    Pipeline p;
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 10;
    local.tm_isdst = -1;
    p.clock.SetUtc_s(static_cast<std::int64_t>(std::mktime(&local)));
    p.configHandler->Properties().SetInt(nvlcfg::CHandler::Filtering, 60, true);
    p.Write(*p.r1, {{"F0", "1"}});

    p.clock.Advance_s(59);
    p.transport.OnHandlerTimer();
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "[FILTER]"), 0);
    p.clock.Advance_s(1);
    p.transport.OnHandlerTimer();
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "[FILTER] FROM:10:00:00 TO:10:01:00 DUP:0 TOT:1"), 1);
    // The next period starts where this one ended.
    p.clock.Advance_s(59);
    p.transport.OnHandlerTimer();
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "[FILTER]"), 1);
}

TEST(DataTransportFilterStatistics, RecordSetStatisticsNeedAnInputHandlerAndQuietHandlerStatistics) {
    Pipeline p;
    p.configSet->Properties().SetInt(nvlcfg::CRecordSet::Filtering, 30, true);
    EXPECT_FALSE(p.SetCache().IsFilteringEnabled());  // not an input handler
    p.configHandler->Properties().SetInt(nvlcfg::CHandler::rt_Type, 1, true);
    p.configSet->Properties().SetInt(nvlcfg::CRecordSet::Filtering, 31, true);
    EXPECT_TRUE(p.SetCache().IsFilteringEnabled());

    p.Write(*p.r1, {{"F0", "1"}});
    p.Write(*p.r1, {{"F0", "1"}});
    p.SetCache().LogFilterStatistics(true);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "[FILTER][RS] FROM:"), 1);
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "DUP:1 TOT:2 PCT:50.00%"), 1);

    // With the handler's statistics on, the record set's line is never written.
    p.configHandler->Properties().SetInt(nvlcfg::CHandler::Filtering, 60, true);
    p.log.Clear();
    p.transport.GetHandlerCache()->LogRecordSetFilterStatistics();
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_INFO, "[FILTER][RS]"), 0);
}

}  // namespace
}  // namespace dxptest
