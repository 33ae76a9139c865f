// Exponents, decimal shifts and scientific notation on number texts.

#include <Brantel/BTLUtf8.h>

#include <boost/lexical_cast.hpp>

#include <cstdio>

#include "format/NumberText.h"

namespace nvldata::format {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "e%d", or nothing for 0.
std::string ExponentText(std::int64_t exponent) {
    if (exponent == 0) return std::string();
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "e%lld", static_cast<long long>(exponent));
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

void SplitExponent(std::string& text, std::string& exponent, bool utf8) {
    std::string mantissa;
    exponent.clear();
    bool inExponent = false;
    bool pointSeen = false;
    std::size_t errors = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = utf8 ? btl::utf8::NextUtf8Character(text, errors, pos) : pos + 1;
        if (next == std::string::npos || next <= pos) break;  // a character cut by the end
        if (next - pos == 1) {
            const char c = text[pos];
            std::string& part = inExponent ? exponent : mantissa;
            if (IsDigit(c)) {
                part.push_back(c);
            } else if (c == '-') {
                if (part.empty()) part.push_back(c);
            } else if (c == '.') {
                if (!pointSeen) part.push_back(c);
                pointSeen = true;
            } else if (c == 'e' || c == 'E') {
                if (!inExponent) {
                    inExponent = !mantissa.empty();
                } else if (!exponent.empty()) {
                    break;
                }
            }
        }
        pos = next;
    }
    text.swap(mantissa);
}

bool ShiftDecimal(std::string& text, std::int32_t shift, bool utf8) {
    if (shift < -99 || shift > 99) return false;
    std::string body = text;
    std::string exponent;
    SplitExponent(body, exponent, utf8);
    std::int64_t total = shift;
    if (!exponent.empty()) total += boost::lexical_cast<std::int32_t>(exponent);
    // An exponent from outside must not make us write a million zeros.
    if (total > c_maxDecimalShift || total < -c_maxDecimalShift) return false;

    const bool negative = !body.empty() && body.front() == '-';
    if (negative) body.erase(0, 1);
    const std::size_t point = body.find('.');
    if (point != std::string::npos) {
        body.erase(point, 1);
        if (total >= 1) {
            const std::size_t at = point + static_cast<std::size_t>(total);
            if (at < body.size()) {
                body.insert(at, 1, '.');
            } else {
                body.append(at - body.size(), '0');
            }
        } else {
            const std::int64_t at = static_cast<std::int64_t>(point) + total;
            if (at >= 1) {
                body.insert(static_cast<std::size_t>(at), 1, '.');
            } else {
                body.insert(0, static_cast<std::size_t>(-at), '0');
                body.insert(0, "0.");
            }
        }
    } else if (total >= 1) {
        body.append(static_cast<std::size_t>(total), '0');
    } else if (total < 0) {
        const std::size_t places = static_cast<std::size_t>(-total);
        if (places >= body.size()) {
            body.insert(0, places - body.size(), '0');
            body.insert(0, "0.");
        } else {
            body.insert(body.size() - places, 1, '.');
        }
    }
    if (negative) body.insert(0, 1, '-');
    text.swap(body);
    return true;
}

void ReapplyScientificNotation(std::string& text, std::uint64_t width) {
    std::size_t first = std::string::npos;
    std::size_t last = std::string::npos;
    std::size_t point = std::string::npos;
    bool negative = false;
    bool signSeen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '9') {
            if (first == std::string::npos) first = i;
            last = i;
        } else if (c == '.' && point == std::string::npos) {
            point = i;
        } else if ((c == '-' || c == '+') && !signSeen && first == std::string::npos) {
            signSeen = true;
            negative = c == '-';
        }
    }
    if (point == std::string::npos) point = text.size();

    // The digits part of the mantissa: the first significant digit, the point, the rest of the
    // significant digits (at least one).
    std::string digits;
    std::int64_t exponent = 0;
    if (first == std::string::npos) {
        digits = "0.0";
    } else {
        const auto a = static_cast<std::int64_t>(point);
        const auto b = static_cast<std::int64_t>(first);
        exponent = a > b ? a - b - 1 : a - b;
        digits.push_back(text[first]);
        digits.push_back('.');
        for (std::size_t i = first + 1; i <= last; ++i) {
            if (IsDigit(text[i])) digits.push_back(text[i]);
        }
        if (digits.size() == 2) digits.push_back('0');
    }
    const std::size_t signWidth = negative ? 1 : 0;
    std::string exponentText = ExponentText(exponent);

    if (signWidth + digits.size() + exponentText.size() < width) {
        text.assign(negative ? "-" : "");
        text.append(digits).append(exponentText);
        return;
    }

    const auto fits = [&](std::uint64_t exponentWidth) -> std::uint64_t {
        // Digits-part characters that fit beside the sign and the exponent; below 3, none do.
        const std::uint64_t room = width > exponentWidth ? width - exponentWidth : 0;
        return room >= signWidth + 3 ? room - signWidth : 0;
    };
    std::uint64_t allowed = fits(exponentText.size());
    if (allowed == 0) {
        text.assign(static_cast<std::size_t>(width), '#');
        return;
    }
    if (allowed < digits.size()) {
        const char cut = digits[static_cast<std::size_t>(allowed)];
        digits.resize(static_cast<std::size_t>(allowed));
        if (DoRounding(digits, cut, -2)) {
            // "9.99" became "10.00": cut to the room again, and with an exponent put the point
            // back after the first digit.
            const char again = digits[static_cast<std::size_t>(allowed)];
            digits.resize(static_cast<std::size_t>(allowed));
            DoRounding(digits, again, -2);
            if (exponent != 0) {
                const std::size_t at = digits.find('.');
                if (at != std::string::npos && at > 0) std::swap(digits[at - 1], digits[at]);
                ++exponent;
                exponentText = ExponentText(exponent);
                // The exponent may have gained a digit: the digits dropped now are zeros.
                allowed = fits(exponentText.size());
                if (allowed == 0) {
                    text.assign(static_cast<std::size_t>(width), '#');
                    return;
                }
                if (allowed < digits.size()) digits.resize(static_cast<std::size_t>(allowed));
            }
        }
    }
    text.assign(negative ? "-" : "");
    text.append(digits).append(exponentText);
}

}  // namespace nvldata::format
