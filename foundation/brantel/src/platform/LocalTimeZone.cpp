#include "platform/LocalTimeZone.h"

#include <algorithm>
#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>

#include "Brantel/BTLLogging.h"

namespace btl::platform {
namespace {

// Zone files are a few kilobytes; anything far larger is not one.
constexpr std::streamsize kMaxTzifBytes = 1 << 20;

// A cursor over the rule text.
class RuleReader {
public:
    explicit RuleReader(const std::string& text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }

    // "<...>" or a run of letters.
    bool Name(std::string& name) {
        name.clear();
        if (Take('<')) {
            while (!AtEnd() && Peek() != '>') name += m_text[m_pos++];
            return Take('>') && !name.empty();
        }
        while (IsLetter(Peek())) name += m_text[m_pos++];
        return !name.empty();
    }

    // Unsigned decimal number of at most `maxDigits` digits.
    bool Number(int& value, int maxDigits) {
        value = 0;
        int digits = 0;
        while (Peek() >= '0' && Peek() <= '9' && digits < maxDigits) {
            value = value * 10 + (m_text[m_pos++] - '0');
            ++digits;
        }
        return digits > 0;
    }

    // [+-]hh[:mm[:ss]] in seconds, hours at most `maxHours`.
    bool Duration(int& seconds, int maxHours) {
        const bool negative = Take('-');
        if (!negative) Take('+');
        int hours = 0, minutes = 0, secs = 0;
        if (!Number(hours, 3) || hours > maxHours) return false;
        if (Take(':')) {
            if (!Number(minutes, 2) || minutes > 59) return false;
            if (Take(':') && (!Number(secs, 2) || secs > 59)) return false;
        }
        seconds = hours * 3600 + minutes * 60 + secs;
        if (negative) seconds = -seconds;
        return true;
    }

private:
    static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    const std::string& m_text;
    size_t m_pos = 0;
};

bool AllLetters(const std::string& name) {
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return !name.empty();
}

namespace greg = boost::gregorian;

// The transition on `day` at `timeMinutes` (0..1439), as month, week of the month and weekday.
// The week is the one the day falls in; a day from the 29th on is the last of its weekday.
TimeZoneTransition OnDay(const greg::date& day, int timeMinutes) {
    TimeZoneTransition at;
    at.month = day.month().as_number();
    at.week = std::min(5u, (static_cast<unsigned>(day.day()) - 1) / 7 + 1);
    at.dayOfWeek = day.day_of_week().as_number();
    at.timeMinutes = timeMinutes;
    return at;
}

// The day that "weekday `dayOfWeek` of week `week` (5: the last) of `month`" names in `year`.
greg::date DayOfMonthRule(int year, unsigned month, unsigned week, unsigned dayOfWeek) {
    const greg::date first(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                           1);
    const int length = first.end_of_month().day();
    int day = 1 + static_cast<int>((dayOfWeek + 7 - first.day_of_week().as_number()) % 7) +
              7 * static_cast<int>(week - 1);
    while (day > length) day -= 7;
    return first + greg::days(day - 1);
}

// One transition: Mm.w.d, Jn (1..365, 29 February never counted) or n (0..365), then an
// optional /time (default 02:00, the zone database allows -167:00 to 167:00). The rule
// text's readers take only the month form with a time of day from 00:00 to 23:59: a
// transition that cannot be written so becomes the day and time on which it falls in `year`.
bool Transition(RuleReader& reader, int year, TimeZoneTransition& at) {
    int a = 0, b = 0, c = 0;
    std::optional<greg::date> day;  // set for the day-of-year forms
    TimeZoneTransition parsed;
    if (reader.Take('M')) {
        if (!reader.Number(a, 2) || !reader.Take('.') || !reader.Number(b, 1) ||
            !reader.Take('.') || !reader.Number(c, 1)) {
            return false;
        }
        if (a < 1 || a > 12 || b < 1 || b > 5 || c > 6) return false;
        parsed.month = static_cast<unsigned>(a);
        parsed.week = static_cast<unsigned>(b);
        parsed.dayOfWeek = static_cast<unsigned>(c);
    } else if (reader.Take('J')) {
        if (!reader.Number(a, 3) || a < 1 || a > 365) return false;
        // Counted as in a year without 29 February: J60 is always 1 March.
        day = greg::date(2001, 1, 1) + greg::days(a - 1);
        day = greg::date(static_cast<unsigned short>(year), day->month(), day->day());
    } else {
        if (!reader.Number(a, 3) || a > 365) return false;
        const greg::date first(static_cast<unsigned short>(year), 1, 1);
        day = std::min(first + greg::days(a), greg::date(first.year(), 12, 31));
    }
    int seconds = 2 * 3600;
    if (reader.Take('/') && !reader.Duration(seconds, 167)) return false;
    // Whole minutes, rounded towards the earlier time.
    const int minutes = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    if (!day && minutes >= 0 && minutes < 24 * 60) {
        parsed.timeMinutes = minutes;
        at = parsed;
        return true;
    }
    if (!day) day = DayOfMonthRule(year, parsed.month, parsed.week, parsed.dayOfWeek);
    const int dayShift =
        minutes >= 0 ? minutes / (24 * 60) : -((-minutes + 24 * 60 - 1) / (24 * 60));
    at = OnDay(*day + greg::days(dayShift), minutes - dayShift * 24 * 60);
    return true;
}

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    return line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

TimeZoneSources DefaultTimeZoneSources() {
    TimeZoneSources sources;
    if (const char* tz = std::getenv("TZ")) sources.tz = tz;
    if (const char* dir = std::getenv("TZDIR"); dir != nullptr && *dir != '\0') {
        sources.zoneInfoDir = dir;
    }
    return sources;
}

bool ReadTzifFooter(const std::string& path, std::string& rule) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data(static_cast<size_t>(kMaxTzifBytes) + 1, '\0');
    in.read(data.data(), kMaxTzifBytes + 1);
    data.resize(static_cast<size_t>(in.gcount()));
    // Header: "TZif", then the version ('\0' for version 1, which has no footer).
    if (data.size() < 44 || data.compare(0, 4, "TZif") != 0 || data[4] < '2' ||
        data.size() > static_cast<size_t>(kMaxTzifBytes) || data.back() != '\n') {
        return false;
    }
    // The footer is the last line: "\n<rule>\n", and the rule holds no newline.
    const size_t start = data.rfind('\n', data.size() - 2);
    if (start == std::string::npos) return false;
    std::string footer = data.substr(start + 1, data.size() - start - 2);
    if (footer.empty()) return false;
    for (char c : footer) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    rule = std::move(footer);
    return true;
}

bool FindLocalTimeZoneRule(const TimeZoneSources& sources, std::string& rule) {
    if (sources.tz) {
        std::string value = *sources.tz;
        const bool fileOnly = !value.empty() && value[0] == ':';
        if (fileOnly) value.erase(0, 1);
        if (value.empty()) {
            rule = "UTC0";
            return true;
        }
        const std::string path = value[0] == '/' ? value : sources.zoneInfoDir + "/" + value;
        if (ReadTzifFooter(path, rule)) return true;
        if (fileOnly) return false;
        rule = value;
        return true;
    }
    if (ReadTzifFooter(sources.localTimePath, rule)) return true;
    const std::string name = FirstLine(sources.timeZoneNamePath);
    return !name.empty() && ReadTzifFooter(sources.zoneInfoDir + "/" + name, rule);
}

bool ParsePosixTimeZoneRule(const std::string& rule, int year, TimeZoneInformation& zone) {
    // Within the calendar's range, with a day to spare for transitions moved across a year.
    year = std::clamp(year, 1401, 9998);
    RuleReader reader(rule);
    TimeZoneInformation parsed;
    int standardOffset = 0;
    if (!reader.Name(parsed.standardName) || !reader.Duration(standardOffset, 24)) return false;
    parsed.bias = standardOffset / 60;
    if (!reader.AtEnd()) {
        parsed.hasDaylight = true;
        if (!reader.Name(parsed.daylightName)) return false;
        int daylightOffset = standardOffset - 3600;
        if (!reader.AtEnd() && reader.Peek() != ',' && !reader.Duration(daylightOffset, 24)) {
            return false;
        }
        parsed.daylightBias = (daylightOffset - standardOffset) / 60;
        if (reader.AtEnd()) {
            // No transitions given: the rules the C library assumes (United States).
            parsed.daylightDate = {3, 2, 0, 120};
            parsed.standardDate = {11, 1, 0, 120};
        } else if (!reader.Take(',') || !Transition(reader, year, parsed.daylightDate) ||
                   !reader.Take(',') || !Transition(reader, year, parsed.standardDate)) {
            return false;
        }
        if (!AllLetters(parsed.daylightName)) parsed.daylightName = "LDT";
    }
    if (!reader.AtEnd()) return false;
    if (!AllLetters(parsed.standardName)) parsed.standardName = "LST";
    zone = std::move(parsed);
    return true;
}

bool ReadLocalTimeZone(TimeZoneInformation& zone) {
    std::string rule;
    if (FindLocalTimeZoneRule(DefaultTimeZoneSources(), rule) &&
        ParsePosixTimeZoneRule(rule, CurrentYear(), zone)) {
        return true;
    }
    LogWarn("The rule of the local time zone cannot be read; using its current UTC offset");
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&now, &tm) == nullptr) return false;
    zone = TimeZoneInformation();
    zone.bias = static_cast<int32_t>(-tm.tm_gmtoff / 60);
    zone.standardName = tm.tm_zone != nullptr && AllLetters(tm.tm_zone) ? tm.tm_zone : "LST";
    return true;
}

}  // namespace btl::platform
