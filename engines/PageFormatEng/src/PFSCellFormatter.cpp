#include "PFSCellFormatter.h"

#include <Brantel/BTLDate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace pfs_detail {

namespace {

constexpr const char* c_monthAbbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int32_t Length32(const std::string& s) {
    return s.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s.size());
}

void StripBlanks(std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, first);
}

// The first run of characters other than '.', leading dots passed over; no rounding.
void WholePart(std::string& s) {
    const size_t start = s.find_first_not_of('.');
    if (start == std::string::npos) {
        s.clear();
        return;
    }
    const size_t end = s.find('.', start);
    s.erase(end == std::string::npos ? s.size() : end);
    s.erase(0, start);
}

// Prints with "%.<dp>f"; the text has no size limit, so very large values keep every digit and
// are cut to their cell afterwards.
void PrintFixed(double x, int dp, std::string& out) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, "%.*f", dp, x);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
        return;
    }
    out.resize(static_cast<size_t>(n) + 1);
    std::snprintf(out.data(), out.size(), "%.*f", dp, x);
    out.resize(static_cast<size_t>(n));
}

// Powers of ten that a double holds exactly.
constexpr double c_exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Below this many units of the last decimal, printing (scaled / p) with "%.<dp>f" gives back
// the digits of `scaled` exactly, so they can be written without printf.
constexpr double c_exactScaledLimit = 1e15;

void PrintScaled(int64_t scaled, int decimals, std::string& out) {
    char digits[24];
    const uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const size_t count = static_cast<size_t>(end - digits);
    const size_t whole =
        count > static_cast<size_t>(decimals) ? count - static_cast<size_t>(decimals) : 0;
    out.clear();
    if (scaled < 0) out.push_back('-');
    if (whole == 0) {
        out.push_back('0');
    } else {
        out.append(digits, whole);
    }
    if (decimals == 0) return;
    out.push_back('.');
    out.append(static_cast<size_t>(decimals) - (count - whole), '0');
    out.append(digits + whole, count - whole);
}

// dp 1 to 101 (101 meaning 0 decimals): the leading number of the text (as atof reads it),
// rounded half away from zero and printed with "%.<dp>f".
void FormatRounded(std::string& s, int dp) {
    char* end = nullptr;
    const double x = std::strtod(s.c_str(), &end);
    // The numeric rule lets any first character pass ("+5" is a number); a text with no
    // leading number at all ("NA") would read as 0 and show a price nobody sent, and one too
    // long for a double would print as "inf": such texts stay as they are.
    if (end == s.c_str() || !std::isfinite(x)) return;
    const int decimals = dp == 101 ? 0 : dp;
    const double p = decimals < static_cast<int>(std::size(c_exactPowers))
                         ? c_exactPowers[decimals]
                         : std::pow(10.0, decimals);
    const double scaled = x >= 0 ? std::floor(x * p + 0.5) : std::ceil(x * p - 0.5);
    if (std::fabs(scaled) < c_exactScaledLimit && decimals <= 15) {
        // For dp 1 to 8 the printed text already has the form whole '.' decimals with exactly
        // dp decimals, which is what rebuilding it from its runs would give.
        PrintScaled(static_cast<int64_t>(scaled), decimals, s);
        return;
    }
    double r = scaled / p;
    // Beyond 2^53 a double has no fraction left to round; x * p may even overflow.
    if (!std::isfinite(r)) r = x;
    r += 0.0;
    PrintFixed(r, decimals, s);
}

void FormatDate(std::string& s, const PFSDateFormat& df) {
    int day = 0;
    int month = 0;
    int year = 0;
    if (!btl::DecodeDateString(s.c_str(), day, month, year, true)) return;
    char buf[100];
    size_t n = 0;
    for (const char* p = df.m_timeFormat; *p != '\0' && n < 99; ++p) {
        if (*p != '%' || p[1] == '\0') {
            buf[n++] = *p;
            continue;
        }
        ++p;
        int written = 0;
        switch (*p) {
            case 'd':
                written = std::snprintf(buf + n, sizeof buf - n, "%02d", day);
                break;
            case 'm':
                written = std::snprintf(buf + n, sizeof buf - n, "%02d", month);
                break;
            case 'y':
                written = std::snprintf(buf + n, sizeof buf - n, "%02d", std::abs(year) % 100);
                break;
            case 'b':
                written = std::snprintf(buf + n, sizeof buf - n, "%s", c_monthAbbrev[month - 1]);
                break;
            default:
                buf[n] = *p;
                written = 1;
                break;
        }
        n = std::min<size_t>(n + static_cast<size_t>(std::max(written, 0)), 99);
    }
    if (n == 0) return;
    s.assign(buf, n);
}

void Truncate(std::string& s, const CPFSFormatDef& fmt) {
    const int32_t len = Length32(s);
    switch (fmt.GetTruncRule()) {
        case CPFSFormatDef::eTruncToLength: {
            const int64_t limit =
                int64_t{fmt.GetLength()} - (fmt.GetDp() == CPFSFormatDef::c_nDpIdentifier ? 5 : 0);
            if (len > limit) s.resize(static_cast<size_t>(std::max<int64_t>(limit, 0)));
            break;
        }
        case CPFSFormatDef::eTruncKeepFirst:
            if (len > fmt.GetTruncLen())
                s.resize(static_cast<size_t>(std::max(fmt.GetTruncLen(), 0)));
            break;
        case CPFSFormatDef::eTruncKeepLast:
            if (len > fmt.GetTruncLen()) {
                s.erase(0, static_cast<size_t>(len - std::max(fmt.GetTruncLen(), 0)));
            }
            break;
        default:
            break;
    }
}

// Pads to the cell length but makes no more than `limit` characters: the caller shows only
// that many, and a damaged length near 2^31 would otherwise cost its size in memory and time.
void Justify(std::string& s, const CPFSFormatDef& fmt, size_t limit) {
    const int32_t len = Length32(s);
    if (len >= fmt.GetLength()) return;
    const size_t missing = static_cast<size_t>(fmt.GetLength() - len);
    size_t lead = 0;
    switch (fmt.GetJustRule()) {
        case CPFSFormatDef::eJustLeft:
            break;
        case CPFSFormatDef::eJustCentre:
            lead = missing / 2;
            break;
        case CPFSFormatDef::eJustRight:
            lead = missing;
            break;
        default:
            return;
    }
    s.insert(0, std::min(lead, limit), ' ');
    if (s.size() >= limit) {
        s.resize(limit);
        return;
    }
    s.append(std::min(missing - lead, limit - s.size()), ' ');
}

}  // namespace

bool IsNumericText(const char* t, size_t n) {
    if (n == 0) return false;
    if (n == 1) return IsDigit(t[0]);
    if (t[0] == '-' && !(t[1] == '.' || IsDigit(t[1]))) return false;
    if (t[0] == '.' && !IsDigit(t[1])) return false;
    if (IsDigit(t[0]) && !(IsDigit(t[1]) || t[1] == '.')) return false;
    for (size_t i = 2; i < n; ++i) {
        if (!IsDigit(t[i]) && t[i] != '.') return false;
    }
    return true;
}

void FormatCellValue(const char* value, size_t length, const CPFSFormatDef& fmt, std::string& out,
                     size_t limit) {
    out.assign(value, length);
    const int32_t dp = fmt.GetDp();
    if (fmt.GetStripWS() != 0 && dp != CPFSFormatDef::c_nDpNoStrip) StripBlanks(out);

    if (dp >= 0 && dp <= 101) {
        if (IsNumericText(out.data(), out.size())) {
            if (dp == 0) {
                WholePart(out);
            } else {
                FormatRounded(out, dp);
            }
        }
    } else if (dp <= -3) {
        if (const PFSDateFormat* df = GetDateFormat(dp)) FormatDate(out, *df);
    }

    Truncate(out, fmt);

    if (dp == CPFSFormatDef::c_nDpIdentifier && out.find_first_not_of(' ') != std::string::npos) {
        out.insert(0, "<ID ");
        out.push_back('>');
    }

    Justify(out, fmt, limit);
}

}  // namespace pfs_detail
