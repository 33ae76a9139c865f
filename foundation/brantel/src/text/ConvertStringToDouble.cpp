// Spirit Classic is included here only: its headers are heavy. Its match objects hold a
// boost::optional that GCC, once the parsers are inlined (as in sanitizer builds), wrongly
// reports as maybe used uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/spirit/include/classic_actor.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <cstdint>
#include <string>

#include "Brantel/BTLNumeric.h"

namespace btl {

namespace {

namespace sp = boost::spirit::classic;

bool IsSpaceForNumber(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "[sign] whole [numerator] / denominator", blanks allowed between the parts; every integer
// fits in 32 bits. Gives the value, or false when the text is not wholly such a fraction or
// the denominator is 0.
bool ParseFraction(const std::string& text, double& value) {
    bool negative = false;
    uint32_t whole = 0;
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    bool hasNumerator = false;
    const sp::uint_parser<uint32_t, 10, 1, -1> uint32_p;
    const auto takeNumerator = [&](uint32_t n) {
        numerator = n;
        hasNumerator = true;
    };
    const auto grammar = !sp::sign_p[sp::assign_a(negative)] >> uint32_p[sp::assign_a(whole)] >>
                         !uint32_p[takeNumerator] >> sp::ch_p('/') >>
                         uint32_p[sp::assign_a(denominator)] >> sp::end_p;
    const auto result = sp::parse(text.c_str(), grammar, sp::space_p);
    if (!result.full || denominator == 0) {
        return false;
    }
    const double sign = negative ? -1.0 : 1.0;
    if (hasNumerator) {
        value = sign * (whole + static_cast<double>(numerator) / denominator);
    } else {
        value = sign * (static_cast<double>(whole) / denominator);
    }
    return true;
}

}  // namespace

double ConvertStringToDouble(const std::string& text, bool allowFraction) {
    double value = 0;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    const char* start = begin;
    while (start != end && IsSpaceForNumber(*start)) {
        ++start;
    }
    const auto result = sp::parse(start, end, sp::real_p[sp::assign_a(value)]);
    const bool wholeText = result.hit && result.stop == end;
    if (!result.hit) {
        value = 0;
    }
    if (allowFraction && !wholeText) {
        ParseFraction(text, value);
    }
    return value;
}

}  // namespace btl
