// Laying a number text out on a parsed number format. The steps edit the digit text in the
// engine's work buffer; rounding is half up on the first dropped digit, done on the text.

#include "format/NumberText.h"

namespace nvldata::format {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool RoundsUp(char c) {
    return c >= '5' && c <= '9';
}

// Star places: the number is rounded half up to the place of the k-th star and shows "0" in
// the starred places and in every fraction digit. True when the integer digits grew by one.
bool RoundToStars(std::string& work, std::size_t integerDigits, std::size_t stars) {
    for (std::size_t i = integerDigits + 1; i < work.size(); ++i) {
        if (IsDigit(work[i])) work[i] = '0';
    }
    if (integerDigits < stars) {
        // Too few digits to reach the rounding place: all of them are starred.
        for (std::size_t i = 0; i < integerDigits; ++i) work[i] = '0';
        return false;
    }
    const std::size_t first = integerDigits - stars;
    const char decider = work[first];
    for (std::size_t i = first; i < integerDigits; ++i) work[i] = '0';
    if (!RoundsUp(decider)) return false;
    if (first == 0) {
        work.insert(0, 1, '1');
        return true;
    }
    return DoRoundingHelper(work, first - 1);
}

}  // namespace

bool DoRoundingHelper(std::string& text, std::uint64_t position) {
    if (position >= text.size()) return false;
    for (std::size_t i = static_cast<std::size_t>(position) + 1; i-- > 0;) {
        char& c = text[i];
        if (c >= '0' && c <= '8') {
            ++c;
            return false;
        }
        if (c == '9') {
            c = '0';
        } else if (c != ',' && c != '.') {
            return false;
        }
    }
    text.insert(0, 1, '1');
    return true;
}

bool DoRounding(std::string& text, char dropped, std::int32_t position) {
    if (!RoundsUp(dropped)) return false;
    std::int64_t at = position;
    if (position == -2) at = static_cast<std::int64_t>(text.size()) - 1;
    if (at < 0) {
        text.insert(0, 1, '1');
        return true;
    }
    return DoRoundingHelper(text, static_cast<std::uint64_t>(at));
}

void ApplyNumberLayout(const NumberFormat& format, std::string& text, std::string& work) {
    if (text.empty()) return;
    const bool negative = text.front() == '-';
    work.assign(text, negative ? 1 : 0, std::string::npos);

    // n: integer digits (the position of the point); d: the fraction with its point.
    std::size_t n = work.find('.');
    if (n == std::string::npos) n = work.size();

    if (format.m_starCount > 0 && RoundToStars(work, n, format.m_starCount)) ++n;

    std::size_t zeros = 0;
    while (work.size() - zeros > 1 && work[zeros] == '0' &&
           (IsDigit(work[zeros + 1]) || work[zeros + 1] == '.')) {
        ++zeros;
    }
    work.erase(0, zeros);
    n -= zeros;
    if (work == ".") {
        work.insert(0, 1, '0');
        n = 1;
    }

    std::size_t d = n < work.size() ? work.size() - n : 0;
    if (format.m_decimalLength < d) {
        const std::size_t keep = n + format.m_decimalLength;
        char dropped = work[keep];
        // A rule without decimals cuts at the point: the digit after it decides.
        if (dropped == '.') dropped = keep + 1 < work.size() ? work[keep + 1] : '0';
        work.resize(keep);
        if (work.empty()) {
            work.push_back('0');
            n = 1;
        }
        if (DoRounding(work, dropped, -2)) ++n;
    }

    if (n < work.size()) {
        // The point stays: "5.00" becomes "5.".
        while (work.back() == '0') work.pop_back();
        d = work.size() - n;
    } else {
        d = 0;
    }

    if (format.m_grouping && n > 3) {
        for (std::size_t at = n - 3; at > 0; at = at > 3 ? at - 3 : 0) work.insert(at, 1, ',');
    }

    if (format.m_integerPlaces == 0 && format.m_decimalLength == 0) work.clear();

    text.clear();
    if (negative) text.push_back('-');
    text.append(n < format.m_integerPlaces ? format.m_integerPads[n] : format.m_prefix);
    text.append(work);
    text.append(d < format.m_decimalLength ? format.m_decimalPads[d] : format.m_suffix);
}

}  // namespace nvldata::format
