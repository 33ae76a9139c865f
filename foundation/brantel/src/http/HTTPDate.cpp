#include "HTTPDate.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace btl::http {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kMaxDateChars = 128;

// The words of `text` between runs of spaces.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(text.find(' ', start), text.size());
        words.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

// The 0-based month of a three-letter name in any case; -1 when it is none.
int MonthIndex(const std::string& name) {
    if (name.size() != 3) return -1;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            same = same && std::toupper(static_cast<unsigned char>(name[i])) ==
                               std::toupper(static_cast<unsigned char>(kMonths[m][i]));
        }
        if (same) return m;
    }
    return -1;
}

int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

// "hh:mm:ss" into the fields of `tm`; parts that are missing or unreadable count as 0.
void ReadClock(const std::string& text, std::tm& tm) {
    int parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int& part : parts) {
        if (pos > text.size()) break;
        part = std::atoi(text.c_str() + pos);
        const size_t colon = text.find(':', pos);
        pos = colon == std::string::npos ? text.size() + 1 : colon + 1;
    }
    tm.tm_hour = parts[0];
    tm.tm_min = parts[1];
    tm.tm_sec = parts[2];
}

const std::string& At(const std::vector<std::string>& words, size_t index) {
    static const std::string kNone;
    return index < words.size() ? words[index] : kNone;
}

}  // namespace

std::string FormatHTTPDate(int64_t time) {
    const time_t t = static_cast<time_t>(time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
                  tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return text;
}

bool ParseHTTPDate(const std::string& value, int64_t& time) {
    const size_t space = value.find(' ');
    if (space == std::string::npos) return false;
    const size_t start = value.find_first_not_of(' ', space);
    const std::string_view rest =
        start == std::string::npos ? std::string_view() : std::string_view(value).substr(start);
    if (rest.size() >= kMaxDateChars) return false;

    std::tm tm{};
    std::string month;
    int year = 0;
    if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        // asctime: month day hh:mm:ss year
        const auto words = Words(rest);
        month = At(words, 0);
        tm.tm_mday = Number(At(words, 1));
        ReadClock(At(words, 2), tm);
        year = Number(At(words, 3));
    } else if (rest.size() > 2 && rest[2] == '-') {
        // RFC 850: dd-Mon-yy hh:mm:ss
        const size_t yearEnd = rest.find(' ');
        // The day, its dash and at least the start of a month come before the first space.
        if (yearEnd == std::string_view::npos || yearEnd <= 3) return false;
        const std::string date(rest.substr(0, yearEnd));
        const size_t dash = date.find('-', 3);
        month = date.substr(3, dash == std::string::npos ? std::string::npos : dash - 3);
        tm.tm_mday = Number(date.substr(0, 2));
        year = dash == std::string::npos ? 0 : Number(date.substr(dash + 1));
        ReadClock(At(Words(rest.substr(yearEnd)), 0), tm);
    } else {
        // RFC 1123: day month year hh:mm:ss
        const auto words = Words(rest);
        tm.tm_mday = Number(At(words, 0));
        month = At(words, 1);
        year = Number(At(words, 2));
        ReadClock(At(words, 3), tm);
    }
    const int monthIndex = MonthIndex(month);
    if (monthIndex < 0) return false;
    if (year <= 70) {
        year += 2000;
    } else if (year < 200) {
        year += 1900;
    }
    tm.tm_mon = monthIndex;
    tm.tm_year = year - 1900;

    // HTTP dates are in GMT; reading them as local time would shift them by the zone offset.
    if (value.find("GMT") != std::string::npos || value.find("UTC") != std::string::npos) {
        time = static_cast<int64_t>(timegm(&tm));
        return true;
    }
    tm.tm_isdst =
        value.find("BST") != std::string::npos || value.find("DST") != std::string::npos ? 1 : 0;
    time = static_cast<int64_t>(mktime(&tm));
    return true;
}

}  // namespace btl::http
