#include "platform/LocaleDate.h"

#include <langinfo.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "Brantel/BTLDate.h"
#include "Brantel/BTLLocaleDate.h"
#include "time/DateCalendar.h"

namespace btl::platform {
namespace {

std::atomic<DateOrderOverride> g_dateOrderOverride{nullptr};

// Owns one locale object of the C library.
class LocaleHandle {
public:
    explicit LocaleHandle(locale_t locale) : m_locale(locale) {}
    ~LocaleHandle() {
        if (m_locale != nullptr) freelocale(m_locale);
    }
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;
    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale;
};

// The environment's LC_TIME locale; "C" when the environment names a locale that is not
// installed, as the C library itself falls back.
locale_t OpenUserLocale() {
    locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
    if (locale == nullptr) locale = newlocale(LC_TIME_MASK, "C", nullptr);
    return locale;
}

struct LocaleName {
    uint32_t id;
    const char* name;
};

constexpr LocaleName kLocaleNames[] = {
    {0x0407, "de_DE"}, {0x0409, "en_US"}, {0x040C, "fr_FR"}, {0x0410, "it_IT"}, {0x0411, "ja_JP"},
    {0x0413, "nl_NL"}, {0x0414, "nb_NO"}, {0x0416, "pt_BR"}, {0x0419, "ru_RU"}, {0x041D, "sv_SE"},
    {0x0804, "zh_CN"}, {0x0807, "de_CH"}, {0x0809, "en_GB"}, {0x0C07, "de_AT"}, {0x0C09, "en_AU"},
    {0x0C0A, "es_ES"}, {0x100C, "fr_CH"}, {0x1009, "en_CA"}, {0x1409, "en_NZ"}, {0x1809, "en_IE"},
};

locale_t OpenLocale(uint32_t localeId) {
    if (localeId == 0 || localeId == LOCALE_USER_DEFAULT || localeId == LOCALE_SYSTEM_DEFAULT) {
        return OpenUserLocale();
    }
    if (localeId == LOCALE_INVARIANT) return newlocale(LC_TIME_MASK, "C", nullptr);
    for (const LocaleName& entry : kLocaleNames) {
        if (entry.id != localeId) continue;
        const std::string name(entry.name);
        locale_t locale = newlocale(LC_TIME_MASK, (name + ".UTF-8").c_str(), nullptr);
        if (locale == nullptr) locale = newlocale(LC_TIME_MASK, name.c_str(), nullptr);
        return locale;
    }
    return nullptr;
}

// Day of the week (0 = Sunday) and day of the year (0-based) of a valid Gregorian date.
void FillCalendarFields(int day, int month, int year, std::tm& tm) {
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    tm.tm_yday = kDaysBefore[month - 1] + day - 1 + (calendar::IsLeapYear(year) && month > 2);
    // Days since 1 March of year 0 of the proleptic calendar, counted with floor division so
    // that years before 1 work as well.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long daysFromEpoch = era * 146097 + dayOfEra - 719468;  // 0 = 1 January 1970
    long long weekday = (daysFromEpoch + 4) % 7;                       // 1 January 1970: Thursday
    if (weekday < 0) weekday += 7;
    tm.tm_wday = static_cast<int>(weekday);
}

}  // namespace

void SetLocaleDateOrderOverride(DateOrderOverride hook) {
    g_dateOrderOverride.store(hook);
}

int GetUserLocaleDateOrder() {
    if (DateOrderOverride hook = g_dateOrderOverride.load()) {
        int order = kDateOrderUnknown;
        if (hook(order)) {
            return order == kDateOrderMDY || order == kDateOrderDMY || order == kDateOrderYMD
                       ? order
                       : kDateOrderUnknown;
        }
    }
    LocaleHandle locale(OpenUserLocale());
    if (locale.Get() == nullptr) return kDateOrderUnknown;
    return DateOrderOfFormat(nl_langinfo_l(D_FMT, locale.Get()));
}

int DateOrderOfFormat(const char* format) {
    if (format == nullptr) return kDateOrderUnknown;
    std::string fields;
    auto add = [&fields](char field) {
        if (fields.find(field) == std::string::npos) fields += field;
    };
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        // Flags, width and the E and O modifiers stand between '%' and the conversion.
        while (*p != '\0' && std::strchr("_-0^#123456789EO", *p) != nullptr) ++p;
        switch (*p) {
            case 'd':
            case 'e':
                add('D');
                break;
            case 'm':
            case 'b':
            case 'B':
            case 'h':
                add('M');
                break;
            case 'y':
            case 'Y':
            case 'C':
            case 'G':
            case 'g':
                add('Y');
                break;
            case 'D':
                for (char field : {'M', 'D', 'Y'}) add(field);
                break;
            case 'F':
                for (char field : {'Y', 'M', 'D'}) add(field);
                break;
            case '\0':
                --p;  // a lone '%' at the end
                break;
            default:
                break;
        }
    }
    if (fields == "MDY") return kDateOrderMDY;
    if (fields == "DMY") return kDateOrderDMY;
    if (fields == "YMD") return kDateOrderYMD;
    return kDateOrderUnknown;
}

std::string ShortDatePattern(const char* localeDateFormat) {
    std::string pattern;
    for (const char* p = localeDateFormat; p != nullptr && *p != '\0'; ++p) {
        if (*p != '%' || p[1] == '\0') {
            pattern += *p;
            continue;
        }
        ++p;
        if (*p == 'y') {
            pattern += "%Y";
        } else if (*p == 'D') {
            pattern += "%m/%d/%Y";
        } else {
            pattern += '%';
            pattern += *p;
        }
    }
    return pattern;
}

std::string LongDatePattern(int dateOrder) {
    switch (dateOrder) {
        case kDateOrderDMY:
            return "%A, %-d %B %Y";
        case kDateOrderYMD:
            return "%Y %B %-d, %A";
        default:
            return "%A, %B %-d, %Y";
    }
}

bool FormatDateWithPattern(int day, int month, int year, const std::string& pattern,
                           locale_t locale, std::string& out) {
    std::tm tm{};
    tm.tm_mday = day;
    tm.tm_mon = month - 1;
    tm.tm_year = year - 1900;
    FillCalendarFields(day, month, year, tm);
    char buffer[256];
    const size_t length = strftime_l(buffer, sizeof buffer, pattern.c_str(), &tm, locale);
    if (length == 0) return false;
    out.assign(buffer, length);
    return true;
}

bool FormatLocaleDate(int day, int month, int year, uint32_t localeId, uint32_t flags,
                      std::string& out) {
    LocaleHandle locale(OpenLocale(localeId));
    if (locale.Get() == nullptr) return false;
    const char* dateFormat = nl_langinfo_l(D_FMT, locale.Get());
    const std::string pattern = (flags & DATE_LONGDATE) != 0
                                    ? LongDatePattern(DateOrderOfFormat(dateFormat))
                                    : ShortDatePattern(dateFormat);
    return FormatDateWithPattern(day, month, year, pattern, locale.Get(), out);
}

}  // namespace btl::platform

namespace btl {

std::string GetUserLocaleShortDateFormat() {
    platform::LocaleHandle locale(platform::OpenUserLocale());
    if (locale.Get() == nullptr) return std::string();
    const char* format = nl_langinfo_l(D_FMT, locale.Get());
    return format != nullptr ? std::string(format) : std::string();
}

}  // namespace btl
