// One pass over the pattern: literal text as it stands, each directive replaced by its field.
// Fraction and elapsed-time directives are ours; the others follow strftime, with "#" meaning
// "no leading zero".

#include <cmath>

#include "format/DateTimeExpansion.h"

namespace nvldata::format {

namespace {

constexpr const char* c_monthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* c_monthName[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* c_dayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* c_dayName[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

void AppendNumber(std::string& out, std::uint64_t value, bool twoDigits) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (twoDigits && end - p < 2) *--p = '0';
    out.append(p, static_cast<std::size_t>(end - p));
}

// A name from a table, or nothing for a field the value does not have.
void AppendName(std::string& out, const char* const* names, int index, int count) {
    if (index >= 0 && index < count) out.append(names[index]);
}

std::uint64_t TwelveHour(std::uint64_t hours) {
    const std::uint64_t h = hours % 12;
    return h == 0 ? 12 : h;
}

// The digits after the point of the fraction printed with `digits` decimals (at most 6), as
// printf("%.*f") rounds the double microseconds / 1e6: 0.25 with one digit gives "2"; a
// fraction that rounds to 1 gives zeros. Done in integers: the double lies within half an ulp
// of the decimal fraction, so only an exact decimal tie needs to know on which side of it the
// double fell (exactly on it, the even neighbour wins, as in printf).
void AppendFraction(std::string& out, unsigned microseconds, std::size_t digits) {
    static constexpr unsigned c_pow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (digits > 6) digits = 6;
    const unsigned unit = c_pow10[6 - digits];
    unsigned kept = microseconds / unit;
    const unsigned rest = microseconds % unit;
    bool up = false;
    if (unit > 1) {
        if (rest != unit / 2) {
            up = rest > unit / 2;
        } else {
            const double x = static_cast<double>(microseconds) / 1000000.0;
            const double error = std::fma(x, 1000000.0, -static_cast<double>(microseconds));
            up = error > 0 || (error == 0 && (kept & 1) != 0);
        }
    }
    if (up) ++kept;
    if (kept == c_pow10[digits]) kept = 0;
    char buf[8];
    for (std::size_t i = digits; i-- > 0;) {
        buf[i] = static_cast<char>('0' + kept % 10);
        kept /= 10;
    }
    out.append(buf, digits);
}

// Expands the directive that starts with "%" at `pos`; returns the position after it, or
// `pos` when no directive starts there.
std::size_t ExpandDirective(const DateTimeFormat& format, const CalendarFields& f,
                            std::string_view zone, std::string_view p, std::size_t pos,
                            std::string& out) {
    const std::string_view rest = p.substr(pos + 1);
    if (format.m_fraction && !rest.empty() && rest.front() == 'f') {
        std::size_t n = 0;
        while (n < rest.size() && rest[n] == 'f') ++n;
        if (n < rest.size() && rest[n] == '%') {
            AppendFraction(out, f.m_microseconds, n);
            return pos + n + 2;
        }
        return pos;
    }
    if (rest.substr(0, 4) == "[m]%" && format.m_elapsedMinutes) {
        AppendNumber(out, f.m_hours * 60 + f.m_minutes, false);
        return pos + 5;
    }
    if (rest.substr(0, 4) == "[s]%" && format.m_elapsedSeconds) {
        AppendNumber(out, (f.m_hours * 60 + f.m_minutes) * 60 + f.m_seconds, false);
        return pos + 5;
    }
    if (rest.empty()) return pos;
    const bool noZero = rest.front() == '#';
    const std::size_t length = noZero ? 3 : 2;
    if (rest.size() < length - 1) return pos;
    const char c = rest[length - 2];
    if (noZero) {
        switch (c) {
            case 'd':
                AppendNumber(out, static_cast<unsigned>(f.m_day), false);
                break;
            case 'm':
                AppendNumber(out, static_cast<unsigned>(f.m_month), false);
                break;
            case 'H':
                AppendNumber(out, f.m_hours, false);
                break;
            case 'I':
                AppendNumber(out, TwelveHour(f.m_hours), false);
                break;
            case 'M':
                AppendNumber(out, f.m_minutes, false);
                break;
            case 'S':
                AppendNumber(out, f.m_seconds, false);
                break;
            default:
                return pos;
        }
        return pos + length;
    }
    switch (c) {
        case 'd':
            AppendNumber(out, static_cast<unsigned>(f.m_day), true);
            break;
        case 'a':
            AppendName(out, c_dayAbbrev, f.m_weekday, 7);
            break;
        case 'A':
            AppendName(out, c_dayName, f.m_weekday, 7);
            break;
        case 'm':
            AppendNumber(out, static_cast<unsigned>(f.m_month), true);
            break;
        case 'b':
            AppendName(out, c_monthAbbrev, f.m_month - 1, 12);
            break;
        case 'B':
            AppendName(out, c_monthName, f.m_month - 1, 12);
            break;
        case 'y':
            AppendNumber(out, static_cast<unsigned>(f.m_year % 100), true);
            break;
        case 'Y':
            AppendNumber(out, static_cast<unsigned>(f.m_year), false);
            break;
        case 'H':
            AppendNumber(out, f.m_hours, true);
            break;
        case 'I':
            AppendNumber(out, TwelveHour(f.m_hours), true);
            break;
        case 'M':
            AppendNumber(out, f.m_minutes, true);
            break;
        case 'S':
            AppendNumber(out, f.m_seconds, true);
            break;
        case 'p':
            out.append(f.m_hours % 24 < 12 ? "AM" : "PM");
            break;
        case 'z':
            if (!format.m_zone) return pos;
            out.append(zone);
            break;
        default:
            return pos;
    }
    return pos + length;
}

}  // namespace

void ExpandDateTimePattern(const DateTimeFormat& format, const CalendarFields& fields,
                           std::string_view zone, std::string& out) {
    out.clear();
    const std::string_view p = format.m_pattern;
    std::size_t pos = 0;
    while (pos < p.size()) {
        const std::size_t percent = p.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(p.substr(pos));
            break;
        }
        out.append(p.substr(pos, percent - pos));
        const std::size_t next = ExpandDirective(format, fields, zone, p, percent, out);
        if (next == percent) {
            out.push_back('%');
            pos = percent + 1;
        } else {
            pos = next;
        }
    }
}

}  // namespace nvldata::format
