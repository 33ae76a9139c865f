#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <HandlerFrame/PerformanceDataPublisher.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Data.h>

#include <ctime>

namespace nvlhand::impl {

namespace {

constexpr std::int64_t kRefreshPeriod_s = 3;

std::tm LocalTime(std::int64_t now_s) {
    const std::time_t t = static_cast<std::time_t>(now_s);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// A day number that changes at local midnight.
std::int32_t DayOf(const std::tm& local) {
    return (local.tm_year + 1900) * 400 + local.tm_yday;
}

}  // namespace

CPerformanceDataPublisher::CPerformanceDataPublisher(nvldata::CData& data, std::uint64_t layer,
                                                     std::int32_t statsType)
    : m_data(data), m_layer(layer) {
    m_level.level = statsType;
    m_data.GetChangeNotifier().RegisterValues(*this, m_layer);
}

CPerformanceDataPublisher::~CPerformanceDataPublisher() {
    m_data.GetChangeNotifier().DeregisterValues(*this, m_layer);
}

std::int32_t CPerformanceDataPublisher::ReadStatsType(const std::string& handlerName) {
    std::string text;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(handlerName));
        key.ReadString(text, "StatsType");
    } catch (const std::exception&) {
        // No key: the defaults hold.
    }
    if (text.empty()) return Minute;
    if (text == "DAY") {
        btl::LogInfo("Low resolution statistics enabled.  Statistics will be generated every day.");
        return Day;
    }
    if (text == "HOUR") {
        btl::LogInfo(
            "Medium resolution statistics enabled.  Statistics will be generated every hour.");
        return Hour;
    }
    if (text == "MINUTE") {
        btl::LogInfo(
            "High resolution statistics enabled.  Statistics will be generated every minute.");
        return Minute;
    }
    if (text == "SECOND") {
        btl::LogWarn(
            "Diagnostic level statistics enabled!  Statistics will be generated every "
            "second. This may have a significant effect on system performance.");
        return Second;
    }
    btl::LogWarn(
        "Invalid string specified for statistics generation.  Statistics generation "
        "disabled.");
    return None;
}

void CPerformanceDataPublisher::CountUpdate() {
    if (m_level.level == None) return;
    ++m_perfData.updatesSinceSecondTick;
    ++m_perfData.updatesThisMinute;
    ++m_perfData.updatesToday;
    ++m_perfData.updatesTotal;
    ++m_perfData.updatesPerHour[static_cast<std::size_t>(m_level.currentHour)];
}

void CPerformanceDataPublisher::OnTick(std::int64_t now_s, nvlstatus::CStatusDataItem* item) {
    if (m_level.level == None) return;
    const std::tm local = LocalTime(now_s);
    if (!m_started) {
        m_started = true;
        m_last_s = now_s;
        m_lastMinute = local.tm_min;
        m_level.currentHour = local.tm_hour;
        m_lastDay = DayOf(local);
        m_nextRefresh_s = now_s;
    }
    if (now_s >= m_nextRefresh_s) {
        m_nextRefresh_s = now_s + kRefreshPeriod_s;
        if (item != nullptr) UpdateStatusGroupItems(m_level, *item, m_perfData);
    }
    if (DayOf(local) != m_lastDay) {
        DayStep(now_s);
        HourStep(now_s, m_level.currentHour, local.tm_hour);
    } else if (local.tm_hour != m_level.currentHour) {
        HourStep(now_s, m_level.currentHour, local.tm_hour);
    } else if (local.tm_min != m_lastMinute) {
        MinuteStep(now_s);
    } else if (now_s != m_last_s) {
        SecondStep(now_s - m_last_s);
    } else {
        return;
    }
    m_last_s = now_s;
    m_lastMinute = local.tm_min;
    m_lastDay = DayOf(local);
    m_level.currentHour = local.tm_hour;
}

void CPerformanceDataPublisher::SecondStep(std::int64_t elapsed_s) {
    const std::int64_t seconds = elapsed_s < 1 ? 1 : elapsed_s;
    m_perfData.rate = static_cast<std::uint32_t>(m_perfData.updatesSinceSecondTick / seconds);
    m_perfData.updatesSinceSecondTick = 0;
    if (m_perfData.rate > m_perfData.maxRateThisMinute)
        m_perfData.maxRateThisMinute = m_perfData.rate;
    if (m_perfData.rate > m_perfData.maxRateThisHour) m_perfData.maxRateThisHour = m_perfData.rate;
}

void CPerformanceDataPublisher::MinuteStep(std::int64_t now_s) {
    if (m_perfData.updatesThisMinute > m_perfData.maxMinute) {
        m_perfData.maxMinute = m_perfData.updatesThisMinute;
        m_perfData.maxMinuteTime = now_s;
    }
    m_perfData.updatesLastMinute = m_perfData.updatesThisMinute;
    m_perfData.updatesThisMinute = 0;
    SecondStep(now_s - m_last_s);
    m_perfData.maxRateThisMinute = 0;
}

void CPerformanceDataPublisher::HourStep(std::int64_t now_s, std::int32_t endedHour,
                                         std::int32_t newHour) {
    const std::uint32_t ended = m_perfData.updatesPerHour[static_cast<std::size_t>(endedHour)];
    if (ended > m_perfData.maxHour) {
        m_perfData.maxHour = ended;
        m_perfData.maxHourTime = now_s;
    }
    m_perfData.updatesPerHour[static_cast<std::size_t>(newHour)] = 0;
    MinuteStep(now_s);
    m_perfData.maxRateThisHour = 0;
}

void CPerformanceDataPublisher::DayStep(std::int64_t now_s) {
    if (m_perfData.updatesToday > m_perfData.maxDay) {
        m_perfData.maxDay = m_perfData.updatesToday;
        m_perfData.maxDayTime = now_s;
    }
    m_perfData.updatesYesterday = m_perfData.updatesToday;
    m_perfData.updatesToday = 0;
}

}  // namespace nvlhand::impl
