#include "StatsSettings.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

namespace nvlhand::impl {

EStatsType CStatsSettings::Parse(const std::string& text, EStatsType fallback) {
    if (text.empty()) return fallback;
    if (text == "DAY") {
        btl::LogInfo("Low resolution statistics enabled.  Statistics will be generated every day.");
        return eStatsDay;
    }
    if (text == "HOUR") {
        btl::LogInfo(
            "Medium resolution statistics enabled.  Statistics will be generated every hour.");
        return eStatsHour;
    }
    if (text == "MINUTE") {
        btl::LogInfo(
            "High resolution statistics enabled.  Statistics will be generated every minute.");
        return eStatsMinute;
    }
    if (text == "SECOND") {
        btl::LogWarn(
            "Diagnostic level statistics enabled!  Statistics will be generated every second. "
            "This may have a significant effect on system performance.");
        return eStatsSecond;
    }
    btl::LogWarn("Invalid string specified for statistics generation.  Statistics generation "
                 "disabled.");
    return eStatsNone;
}

CStatsSettings CStatsSettings::Read(const std::string& handlerName) {
    CStatsSettings settings;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(handlerName));
        std::string text;
        if (key.ReadString(text, "StatsType")) settings.statsType = Parse(text, eStatsMinute);
        text.clear();
        if (key.ReadString(text, "StatsTypeLog")) settings.fileType = Parse(text, eStatsHour);
        if (settings.fileType == eStatsSecond) {
            btl::LogWarn(
                "Diagnostic-level (per-second) statistics log file generation is not supported. "
                "Setting to high resolution (per minute)");
            settings.fileType = eStatsMinute;
        }
        bool hiRes = false;
        if (key.ReadBool(hiRes, "HiResHandStats")) settings.hiResHandlerLines = hiRes;
    } catch (const std::exception&) {
        // No key, or it cannot be read: the defaults stand for what was not read.
    }
    return settings;
}

}  // namespace nvlhand::impl
