// The eight built-in extract rules of module "Base".

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PLXPageStripEngine/ExtractRules.h"

namespace {

using std::string;

string Str(const qz::QZString& s) {
    return string(s.data(), s.length());
}
qz::QZString Qz(const string& s) {
    return qz::QZString(s.data(), s.size());
}

// The bytes of text without leading and trailing spaces.
void TrimRange(const qz::QZString& text, const char*& begin, size_t& length) {
    const char* p = text.data();
    size_t b = 0, e = text.length();
    while (b < e && p[b] == ' ') ++b;
    while (e > b && p[e - 1] == ' ') --e;
    begin = p + b;
    length = e - b;
}

string Trim(const string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The parameter at index, or nullptr when the list is shorter.
const qz::QZString* Param(const CTextVec& params, size_t index) {
    return index < params.size() ? &params[index] : nullptr;
}

string ParamOr(const CTextVec& params, size_t index, const char* fallback) {
    const qz::QZString* p = Param(params, index);
    return p != nullptr ? Str(*p) : string(fallback);
}

bool ChoiceSet(const CTextVec& params, size_t index) {
    const qz::QZString* p = Param(params, index);
    return p != nullptr && std::atoi(p->data()) != 0;
}

int ChoiceIndex(const CTextVec& params, size_t index) {
    const qz::QZString* p = Param(params, index);
    return p != nullptr ? std::atoi(p->data()) : 0;
}

string RemoveChars(const string& s, const string& strip) {
    if (strip.empty()) return s;
    string out;
    for (char c : s)
        if (strip.find(c) == string::npos) out += c;
    return out;
}

bool IsPlainNumber(const string& s) {
    int dots = 0;
    for (char c : s) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool IsSignedNumber(const string& s) {
    if (s.empty()) return true;
    const size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    return IsPlainNumber(s.substr(start));
}

double NumberValue(const string& s) {
    return std::atof(!s.empty() && s[0] == '+' ? s.c_str() + 1 : s.c_str());
}

// sprintf("%.*lf") of any magnitude, without a fixed buffer.
string Format(double x, int places) {
    const int n = std::snprintf(nullptr, 0, "%.*lf", places, x);
    if (n <= 0) return {};
    string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*lf", places, x);
    out.resize(static_cast<size_t>(n));
    return out;
}

size_t DotPos(const string& s) {
    const size_t p = s.find('.');
    return p == string::npos ? s.size() : p;
}

size_t Decimals(const string& s) {
    const size_t p = s.find('.');
    return p == string::npos ? 0 : s.size() - p - 1;
}

// Splits once at the first split character that occurs exactly once.
bool SplitOnce(const string& text, const string& chars, string& left, string& right) {
    if (text.empty()) {
        left.clear();
        right.clear();
        return true;
    }
    for (char c : chars) {
        const size_t p = text.find(c);
        if (p == string::npos || text.find(c, p + 1) != string::npos) continue;
        left = text.substr(0, p);
        while (!left.empty() && left.back() == ' ') left.pop_back();
        right = text.substr(p + 1);
        const size_t b = right.find_first_not_of(' ');
        right = b == string::npos ? string() : right.substr(b);
        return true;
    }
    return false;
}

int Fail(qz::QZString& error, const char* text) {
    error = text;
    return 0;
}

// The shared shape of the built-in rules: name, type, description and up to two parameters.
struct ParamDef {
    const char* name;
    int type;
    const char* values[3];
};

class CBaseRule : public IExtractRule {
public:
    CBaseRule(const char* name, int type, const char* description, int count, ParamDef p0,
              ParamDef p1)
        : m_name(name),
          m_type(type),
          m_description(description),
          m_count(count),
          m_params{p0, p1} {}
    void Release() override {}
    const char* GetName() override { return m_name; }
    int GetType() override { return m_type; }
    const char* GetDescription() override { return m_description; }
    int GetParamCount() override { return m_count; }
    const char* GetParamName(int i) override { return Def(i) ? Def(i)->name : ""; }
    int GetParamType(int i) override { return Def(i) ? Def(i)->type : 0; }
    void GetParamValues(int i, CTextVec& values) override {
        if (!Def(i)) return;
        for (const char* v : Def(i)->values)
            if (v != nullptr) values.emplace_back(v);
    }

private:
    const ParamDef* Def(int i) const { return i >= 0 && i < m_count ? &m_params[i] : nullptr; }
    const char* m_name;
    int m_type;
    const char* m_description;
    int m_count;
    ParamDef m_params[2];
};

constexpr ParamDef kNone{"", 0, {nullptr, nullptr, nullptr}};

class CER_SimpleLabel : public CBaseRule {
public:
    CER_SimpleLabel()
        : CBaseRule("Simple Label", ExRule_Label,
                    "Trim leading and trailing spaces, then convert embedded spaces to '_'", 2,
                    {"Strip Characters", ExParam_Text, {"", nullptr, nullptr}},
                    {"Required?", ExParam_Choice, {"No", "Yes", nullptr}}) {}
    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString& error) override {
        const qz::QZString* strip = Param(params, 0);
        const char* begin;
        size_t length;
        TrimRange(text, begin, length);
        if ((strip == nullptr || strip->length() == 0) && length != 0 &&
            std::memchr(begin, ' ', length) == nullptr) {
            values.emplace_back(begin, length);  // the common case: one word, nothing to strip
            return 1;
        }
        string s = RemoveChars(string(begin, length), strip != nullptr ? Str(*strip) : string());
        for (char& c : s)
            if (c == ' ') c = '_';
        if (s.empty()) {
            if (ChoiceSet(params, 1)) return Fail(error, "Required label not present");
            return 1;
        }
        values.push_back(Qz(s));
        return 1;
    }
};

class CER_SimpleData : public CBaseRule {
public:
    CER_SimpleData()
        : CBaseRule("Simple Data", ExRule_Data,
                    "Trim leading and trailing spaces, and (optionally) complain if there are "
                    "embedded spaces",
                    2, {"Strip Characters", ExParam_Text, {"", nullptr, nullptr}},
                    {"Allow Spaces?", ExParam_Choice, {"No", "Yes", nullptr}}) {}
    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString& error) override {
        const qz::QZString* strip = Param(params, 0);
        const char* begin;
        size_t length;
        TrimRange(text, begin, length);
        if (strip == nullptr || strip->length() == 0) {
            // Nothing to strip: check and copy the trimmed bytes once.
            if (!ChoiceSet(params, 1) && std::memchr(begin, ' ', length) != nullptr)
                return Fail(error, "Spaces found in data value");
            values.emplace_back(begin, length);
            return 1;
        }
        const string s = RemoveChars(string(begin, length), Str(*strip));
        if (!ChoiceSet(params, 1) && s.find(' ') != string::npos)
            return Fail(error, "Spaces found in data value");
        values.push_back(Qz(s));
        return 1;
    }
};

class CER_RawData : public CBaseRule {
public:
    CER_RawData()
        : CBaseRule("Raw Data", ExRule_Data,
                    "Extract whole cell, including any leading/trailing spaces", 0, kNone, kNone) {}
    int Extract(const CTextVec&, const qz::QZString& text, CTextVec& values,
                qz::QZString&) override {
        values.push_back(text);
        return 1;
    }
};

class CER_Split : public CBaseRule {
public:
    CER_Split()
        : CBaseRule("Split", ExRule_Data, "Split at specified characters", 1,
                    {"Split characters", ExParam_Text, {"/- ", nullptr, nullptr}}, kNone) {}
    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString&) override {
        const string s = Trim(Str(text));
        const string chars = ParamOr(params, 0, "/- ");
        size_t i = 0;
        while (i < s.size()) {
            const size_t end = chars.empty() ? s.size() : s.find_first_of(chars, i);
            const size_t stop = end == string::npos ? s.size() : end;
            if (stop > i) values.push_back(Qz(s.substr(i, stop - i)));
            i = stop + 1;
        }
        return 1;
    }
};

class CER_SplitPricePair : public CBaseRule {
public:
    CER_SplitPricePair()
        : CBaseRule("Implied Price Pair", ExRule_Data, "Interpret implied price pairs", 2,
                    {"Split character", ExParam_Text, {"/", nullptr, nullptr}},
                    {"Ordering", ExParam_Choice, {"Low, High", "High, Low", nullptr}}) {}

    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString& error) override {
        string left, right;
        if (!SplitOnce(Trim(Str(text)), ParamOr(params, 0, "/"), left, right))
            return Fail(error, "Unable to split price pair");
        const bool lowHigh = ChoiceIndex(params, 1) == 0;
        auto inOrder = [lowHigh](double l, double r) { return lowHigh ? l < r : r < l; };
        const double step = lowHigh ? 1.0 : -1.0;

        string a = left;
        if (!a.empty() && (a[0] == '+' || a[0] == '-')) a.erase(0, 1);
        const string& b = right;
        enum { WP, PPS, PPB } form;
        if (a.empty() || b.empty() || b[0] == '+' || b[0] == '-') {
            form = WP;
        } else if (!IsPlainNumber(a) || !IsPlainNumber(b)) {
            return Fail(error, "Unrecognized format");
        } else {
            const size_t ia = DotPos(a), fa = Decimals(a);
            if (b.find('.') != string::npos)
                form = DotPos(b) < ia ? PPB : WP;
            else if (b.size() <= fa)
                form = PPS;
            else if (b.size() >= ia)
                form = WP;
            else if (fa == 0)
                form = PPB;
            else
                return Fail(error, "Ambiguous implied price");
        }

        if (form == WP) {
            if (!IsSignedNumber(left) || !IsSignedNumber(right))
                return Fail(error, "Unrecognized price format [code WP]");
            if (!left.empty() && !right.empty()) {
                const double l = NumberValue(left);
                double r = NumberValue(right);
                if (!inOrder(l, r)) {
                    string u = right;
                    if (u[0] == '+' || u[0] == '-') u.erase(0, 1);
                    r += step * std::pow(10.0, static_cast<double>(DotPos(u)));
                    if (!inOrder(l, r)) return Fail(error, "Unable to interpret price pair");
                    right = Format(r, static_cast<int>(Decimals(u)));
                }
            }
        } else if (form == PPS) {
            if (!IsSignedNumber(left) || !IsPlainNumber(right))
                return Fail(error, "Unrecognized price format [code PPS]");
            const size_t keep = left.size() >= right.size() ? left.size() - right.size() : 0;
            string t = left.substr(0, keep) + right;
            if (!inOrder(NumberValue(left), NumberValue(t))) {
                const int d = static_cast<int>(Decimals(left));
                const double v =
                    NumberValue(t) + step * std::pow(10.0, static_cast<double>(right.size()) - d);
                t = Format(v, d);
            }
            right = t;
        } else {
            if (!IsSignedNumber(left) || !IsPlainNumber(right))
                return Fail(error, "Unrecognized price format [code PPB]");
            const size_t pl = DotPos(left), pr = DotPos(right);
            if (pr > pl) return Fail(error, "Logic error in decimal point positioning");
            string t = left.substr(0, pl - pr) + right;
            if (!inOrder(NumberValue(left), NumberValue(t))) {
                const double v = NumberValue(t) + step * std::pow(10.0, static_cast<double>(pr));
                t = Format(v, static_cast<int>(std::max(Decimals(left), Decimals(right))));
            }
            right = t;
        }
        values.push_back(Qz(left));
        values.push_back(Qz(right));
        return 1;
    }
};

class CER_FractionToDecimal : public CBaseRule {
public:
    CER_FractionToDecimal()
        : CBaseRule("Fraction to Decimal", ExRule_Data, "Convert fraction to decimal", 1,
                    {"Max. decimal places", ExParam_Integer, {"3", nullptr, nullptr}}, kNone) {}

    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString& error) override {
        string s = Trim(Str(text));
        if (s.empty()) {
            values.emplace_back();
            return 1;
        }
        bool negative = false;
        if (s[0] == '+' || s[0] == '-') {
            negative = s[0] == '-';
            s.erase(0, 1);
        }
        int whole = 0, num = 0, den = 1;
        if (!ParseFraction(s, whole, num, den)) return Fail(error, "Badly formed fraction");
        // A zero denominator would give "inf" or "nan" as a value.
        if (den == 0) return Fail(error, "Zero denominator in fraction");
        double x = static_cast<double>(num) / den + whole;
        if (negative) x = -x;
        string out = Format(x, std::atoi(ParamOr(params, 0, "3").c_str()));
        if (out.find('.') != string::npos) {
            while (!out.empty() && out.back() == '0') out.pop_back();
            if (!out.empty() && out.back() == '.') out.pop_back();
        }
        values.push_back(Qz(out));
        return 1;
    }

private:
    static bool ParseFraction(const string& s, int& whole, int& num, int& den) {
        for (char c : s)
            if (!((c >= '0' && c <= '9') || c == '/' || c == ' ')) return false;
        const size_t firstSpace = s.find(' ');
        if (firstSpace != string::npos) {
            const size_t lastSpace = s.rfind(' ');
            for (size_t i = firstSpace; i <= lastSpace; ++i)
                if (s[i] != ' ') return false;
        }
        const size_t slash = s.find('/');
        if (slash != string::npos && s.find('/', slash + 1) != string::npos) return false;
        if (slash == string::npos) {
            if (firstSpace != string::npos) return false;
            whole = std::atoi(s.c_str());
            num = 0;
            den = 1;
            return true;
        }
        auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        if (slash == 0 || slash + 1 == s.size() || !isDigit(s[slash - 1]) || !isDigit(s[slash + 1]))
            return false;
        if (firstSpace == string::npos) {
            whole = 0;
            num = std::atoi(s.substr(0, slash).c_str());
        } else {
            if (slash < firstSpace) return false;
            whole = std::atoi(s.substr(0, firstSpace).c_str());
            num = std::atoi(s.substr(firstSpace, slash - firstSpace).c_str());
        }
        den = std::atoi(s.substr(slash + 1).c_str());
        return true;
    }
};

class CER_ForwardsPoints : public CBaseRule {
public:
    CER_ForwardsPoints()
        : CBaseRule("Forwards Points", ExRule_Data, "Forwards Points Bid/Ask Pair", 2,
                    {"Split character", ExParam_Text, {"/", nullptr, nullptr}},
                    {"Ordering", ExParam_Choice, {"Bid/Ask", "Ask/Bid", nullptr}}) {}

    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString& error) override {
        string left, right;
        if (!SplitOnce(Trim(Str(text)), ParamOr(params, 0, "/"), left, right))
            return Fail(error, "Unable to split pair. Is the split character set correctly?");
        const bool plusLeft = !left.empty() && left[0] == '+';
        if (plusLeft) left.erase(0, 1);
        const bool plusRight = !right.empty() && right[0] == '+';
        if (plusRight) right.erase(0, 1);
        if (!IsNumberText(left) || !IsNumberText(right))
            return Fail(error, "Unexpected number format");
        const bool bidAsk = ChoiceIndex(params, 1) == 0;
        string& bidPart = bidAsk ? left : right;
        const double bid = std::atof((bidAsk ? left : right).c_str());
        const double ask = std::atof((bidAsk ? right : left).c_str());
        const char* failure = nullptr;
        if (!left.empty() && !right.empty() && bid >= ask) {
            if (bid < 0 || ask < 0)
                failure = "Unexpected negative or Bid greater than Ask";
            else if (left != right) {
                left.insert(0, "-");
                right.insert(0, "-");
            } else if (bid != 0) {
                bidPart.insert(0, "-");
            }
        }
        if (plusLeft && IsNumberText(left) && std::atof(left.c_str()) < 0)
            failure = "Unexpected '+'";
        if (plusRight && IsNumberText(right) && std::atof(right.c_str()) < 0)
            failure = "Unexpected '+'";
        if (failure != nullptr) return Fail(error, failure);
        values.push_back(Qz(left));
        values.push_back(Qz(right));
        return 1;
    }

private:
    static bool IsNumberText(const string& s) {
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if ((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0)) continue;
            return false;
        }
        return true;
    }
};

class CER_SimpleNumeric : public CBaseRule {
public:
    CER_SimpleNumeric()
        : CBaseRule("Simple Numeric", ExRule_Data, "Simple numeric value", 2,
                    {"Strip Characters", ExParam_Text, {",", nullptr, nullptr}},
                    {"Decimal Point", ExParam_Text, {".", nullptr, nullptr}}) {}

    int Extract(const CTextVec& params, const qz::QZString& text, CTextVec& values,
                qz::QZString& error) override {
        const string s = RemoveChars(Trim(Str(text)), ParamOr(params, 0, ""));
        const string dpParam = ParamOr(params, 1, "");
        const bool hasDp = !dpParam.empty();
        const char dp = hasDp ? dpParam[0] : '\0';
        if (hasDp && std::count(s.begin(), s.end(), dp) > 1)
            return Fail(error, "More than one decimal point found");
        const size_t start = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
        for (size_t i = start; i < s.size(); ++i)
            if (!((s[i] >= '0' && s[i] <= '9') || (hasDp && s[i] == dp)))
                return Fail(error, "Invalid number");
        values.push_back(Qz(s));
        return 1;
    }
};

}  // namespace

int32_t BaseExtractRuleFactory(int32_t index, IExtractRule** rule) {
    // Function-local statics: made on first use, not before main.
    static CER_SimpleLabel simpleLabel;
    static CER_SimpleData simpleData;
    static CER_RawData rawData;
    static CER_Split split;
    static CER_SplitPricePair pricePair;
    static CER_FractionToDecimal fraction;
    static CER_ForwardsPoints forwards;
    static CER_SimpleNumeric numeric;
    static IExtractRule* const rules[] = {&simpleLabel, &simpleData, &rawData,  &split,
                                          &pricePair,   &fraction,   &forwards, &numeric};
    constexpr int32_t count = static_cast<int32_t>(sizeof rules / sizeof rules[0]);
    if (index == -1) return count;
    if (rule != nullptr) *rule = index >= 0 && index < count ? rules[index] : nullptr;
    return 0;
}
