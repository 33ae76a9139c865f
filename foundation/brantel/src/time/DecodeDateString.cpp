#include <climits>
#include <cstring>
#include <string>

#include "Brantel/BTLDate.h"
#include "platform/LocaleDate.h"
#include "time/DateCalendar.h"
#include "time/DateDecoding.h"

namespace btl {
namespace detail {
namespace {

constexpr const char* kMonthNames[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                         "MAY",       "JUNE",     "JULY",     "AUGUST",
                                         "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
constexpr const char* kMonthShortNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The first month, in calendar order, whose name occurs anywhere in the text; full names are
// tried before the three-letter forms. 0 when none occurs.
int FindMonthName(const std::string& upper) {
    for (const auto* names : {kMonthNames, kMonthShortNames}) {
        for (int i = 0; i < 12; ++i) {
            if (upper.find(names[i]) != std::string::npos) return i + 1;
        }
    }
    return 0;
}

}  // namespace

const char* DateFieldOrder(int localeDateOrder) {
    switch (localeDateOrder) {
        case 0:
            return "MDY";
        case 1:
            return "DMY";
        case 2:
            return "YMD";
        default:
            return "";
    }
}

bool DecodeDateStringInOrder(const char* text, int& day, int& month, int& year, bool hasDay,
                             const char* order) {
    day = hasDay ? 0 : 1;
    month = 0;
    year = 0;
    if (text == nullptr) return false;

    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }

    month = FindMonthName(upper);
    const bool monthNamed = month != 0;

    const size_t slotCount = order == nullptr ? 0 : std::strlen(order);
    size_t slot = 0;
    const char* p = upper.c_str();
    while (*p != '\0') {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        // A run of digits is one number; a run too long for an int reads as INT_MAX.
        long long value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (value <= INT_MAX) value = value * 10 + (*p - '0');
        }
        const int number = value > INT_MAX ? INT_MAX : static_cast<int>(value);

        while (slot < slotCount &&
               ((order[slot] == 'D' && !hasDay) || (order[slot] == 'M' && monthNamed))) {
            ++slot;
        }
        if (slot >= slotCount) continue;
        switch (order[slot++]) {
            case 'D':
                day = number;
                break;
            case 'M':
                month = number;
                break;
            case 'Y':
                year = number;
                break;
            default:
                break;
        }
    }

    return day != 0 && month != 0 && year != 0 && calendar::IsValidDayOfMonth(day, month, year);
}

}  // namespace detail

bool DecodeDateString(const char* text, int& day, int& month, int& year, bool hasDay) {
    // Read once per process; a locale change later in the process's life is not seen.
    static const char* const order = detail::DateFieldOrder(platform::GetUserLocaleDateOrder());
    return detail::DecodeDateStringInOrder(text, day, month, year, hasDay, order);
}

}  // namespace btl
