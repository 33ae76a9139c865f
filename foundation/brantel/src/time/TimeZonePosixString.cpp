#include <cstdlib>

#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLTimeZone.h"
#include "platform/LocalTimeZone.h"
#include "time/TimeZoneInformation.h"

namespace btl {
namespace {

std::string LettersAndDigits(const std::string& name) {
    std::string kept;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            kept += c;
        }
    }
    return kept;
}

std::string Abbreviation(const std::string& standardName, const std::string& ownName,
                         bool daylight) {
    if (standardName.empty()) return std::string();
    std::string abbreviation;
    if (GetTimeZoneAbbreviation(standardName, abbreviation, daylight)) return abbreviation;
    return LettersAndDigits(ownName);
}

// "[-]h:mm" of a number of minutes. The hours are printed with `hourFormat` ("%02d" or "%d");
// an offset of less than an hour keeps its sign in front of the zero hours.
std::string SignedHoursMinutes(int minutes, const char* hourFormat) {
    std::string hours;
    FormatString(hours, hourFormat, minutes / 60);
    if (minutes < 0 && minutes > -60) hours.insert(0, "-");
    std::string text;
    FormatString(text, "%s:%02d", hours.c_str(), std::abs(minutes % 60));
    return text;
}

std::string Transition(const TimeZoneTransition& at) {
    std::string text;
    FormatString(text, "M%u.%u.%u/%s", at.month, at.week, at.dayOfWeek,
                 SignedHoursMinutes(at.timeMinutes, "%02d").c_str());
    return text;
}

}  // namespace

void FormatTimeZonePosixString(const TimeZoneInformation& zone, std::string& out) {
    const std::string standard = Abbreviation(zone.standardName, zone.standardName, false);
    // The bias counts west of Greenwich; the rule text counts east.
    const std::string offset = SignedHoursMinutes(-zone.bias, "%02d");
    if (!zone.hasDaylight) {
        FormatString(out, "%s%s", standard.c_str(), offset.c_str());
        return;
    }
    const std::string daylight = Abbreviation(zone.standardName, zone.daylightName, true);
    FormatString(out, "%s%s%s%s,%s,%s", standard.c_str(), offset.c_str(), daylight.c_str(),
                 SignedHoursMinutes(-zone.daylightBias, "%d").c_str(),
                 Transition(zone.daylightDate).c_str(), Transition(zone.standardDate).c_str());
}

void GetLocalTimeZonePosixString(std::string& out) {
    TimeZoneInformation zone;
    if (!platform::ReadLocalTimeZone(zone)) {
        zone = TimeZoneInformation();
        zone.standardName = "UTC";
    }
    FormatTimeZonePosixString(zone, out);
}

}  // namespace btl
