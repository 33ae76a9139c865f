// The statistics resolutions read from a handler's registry key: exact texts only.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include "StatsSettings.h"

namespace {

using nvlhand::impl::CStatsSettings;

TEST(StatsSettings, DefaultsThenExactTextsOnly) {
    plexaro::testing::TempInstallation installation;
    const CStatsSettings defaults = CStatsSettings::Read("H");
    EXPECT_EQ(nvlhand::impl::eStatsMinute, defaults.statsType);
    EXPECT_EQ(nvlhand::impl::eStatsHour, defaults.fileType);
    EXPECT_FALSE(defaults.hiResHandlerLines);

    struct Case {
        const char* text;
        nvlhand::impl::EStatsType expected;
    };
    for (const Case& c : {Case{"DAY", nvlhand::impl::eStatsDay},
                          Case{"HOUR", nvlhand::impl::eStatsHour},
                          Case{"MINUTE", nvlhand::impl::eStatsMinute},
                          Case{"SECOND", nvlhand::impl::eStatsSecond},
                          Case{"minute", nvlhand::impl::eStatsNone},
                          Case{"MINUTES", nvlhand::impl::eStatsNone},
                          Case{"", nvlhand::impl::eStatsMinute}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, CStatsSettings::Parse(c.text, nvlhand::impl::eStatsMinute));
    }

    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("H"), true, true);
    key.WriteString("minute", "StatsType");
    key.WriteString("SECOND", "StatsTypeLog");
    key.WriteBool(true, "HiResHandStats");
    const CStatsSettings read = CStatsSettings::Read("H");
    EXPECT_EQ(nvlhand::impl::eStatsNone, read.statsType);
    EXPECT_EQ(nvlhand::impl::eStatsMinute, read.fileType);  // per-second file lines become minutes
    EXPECT_TRUE(read.hiResHandlerLines);
}

}  // namespace
