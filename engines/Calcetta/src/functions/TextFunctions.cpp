// Text functions: texts are read as UTF-8 whatever their hint; positions and lengths count
// characters from 1. Case, white space and printability are those of ASCII.

#include "FunctionFramework.h"

#include <Brantel/BTLNumeric.h>
#include <Brantel/BTLUtf8.h>

#include <algorithm>
#include <climits>

namespace nvl::calcetta::impl {

using nvldata::CValue;

namespace {

constexpr size_t c_maxRepeatBytes = 1024 * 1024;

CValue::EOrigReprHint HintOf(const CValue& v) {
    return v.GetOrigReprHint();
}
CValue::EOrigReprHint LargerHint(CValue::EOrigReprHint a, CValue::EOrigReprHint b) {
    return a > b ? a : b;
}

// The byte position after `steps` characters from `position`, stopping at the end of the text;
// a character cut off by the end moves to the end without being counted. `counted` receives
// the characters passed.
size_t Step(const std::string& text, size_t position, size_t steps, size_t& counted) {
    counted = 0;
    size_t errors = 0;
    while (counted < steps && position < text.size()) {
        const size_t next = btl::utf8::NextUtf8Character(text, errors, position);
        if (next == std::string::npos) return text.size();
        position = next;
        ++counted;
    }
    return position;
}

// Characters from `position` up to (at least) byte `target`.
size_t CountTo(const std::string& text, size_t position, size_t target) {
    size_t counted = 0;
    size_t errors = 0;
    while (position < target && position < text.size()) {
        const size_t next = btl::utf8::NextUtf8Character(text, errors, position);
        if (next == std::string::npos) break;
        position = next;
        ++counted;
    }
    return counted;
}

size_t CountCharacters(const std::string& text) {
    size_t errors = 0;
    return btl::utf8::CountUtf8Characters(text, errors, false);
}

char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsSpaceAscii(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A start position (from 1) that must be at least 1.
std::int32_t StartArgument(CValue& v) {
    const std::int32_t start = ArgumentLong(v);
    if (start < 1) throw OutOfRange();
    return start;
}
// A count that must not be negative.
std::int32_t CountArgument(CValue& v) {
    const std::int32_t count = ArgumentLong(v);
    if (count < 0) throw OutOfRange();
    return count;
}

int Compare(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class CFunctionLength : public CFunctionBase<CFunctionLength, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const size_t n = CountCharacters(ArgumentText(v[0]));
        if (n <= static_cast<size_t>(INT32_MAX))
            return result.SetLong(static_cast<std::int32_t>(n));
        return result.SetDouble(static_cast<double>(n));
    }
};

class CFunctionLeft : public CFunctionBase<CFunctionLeft, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        const std::int32_t count = CountArgument(v[1]);
        size_t counted = 0;
        const size_t end = Step(text, 0, static_cast<size_t>(count), counted);
        m_out.assign(text, 0, end);
        return result.SetString(m_out, HintOf(v[0]));
    }

private:
    std::string m_out;
};

class CFunctionMid : public CFunctionBase<CFunctionMid, 2, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        const std::int32_t start = StartArgument(v[1]);
        size_t count = std::string::npos;
        if (v.size() == 3) count = static_cast<size_t>(CountArgument(v[2]));
        size_t counted = 0;
        const size_t begin = Step(text, 0, static_cast<size_t>(start - 1), counted);
        if (counted < static_cast<size_t>(start - 1)) {
            // Starts past the end of the text.
            m_out.clear();
            return result.SetString(m_out, CValue::orh_ASCII);
        }
        const size_t end = Step(text, begin, count, counted);
        m_out.assign(text, begin, end - begin);
        return result.SetString(m_out, HintOf(v[0]));
    }

private:
    std::string m_out;
};

class CFunctionRight : public CFunctionBase<CFunctionRight, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        const size_t count = static_cast<size_t>(CountArgument(v[1]));
        const size_t n = CountCharacters(text);
        size_t counted = 0;
        const size_t begin = count >= n ? 0 : Step(text, 0, n - count, counted);
        m_out.assign(text, begin, std::string::npos);
        return result.SetString(m_out, HintOf(v[0]));
    }

private:
    std::string m_out;
};

class CFunctionToUpper : public CFunctionBase<CFunctionToUpper, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        m_out = ArgumentText(v[0]);
        std::transform(m_out.begin(), m_out.end(), m_out.begin(), ToUpperAscii);
        return result.SetString(m_out, HintOf(v[0]));
    }

private:
    std::string m_out;
};

class CFunctionToLower : public CFunctionBase<CFunctionToLower, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        m_out = ArgumentText(v[0]);
        std::transform(m_out.begin(), m_out.end(), m_out.begin(), ToLowerAscii);
        return result.SetString(m_out, HintOf(v[0]));
    }

private:
    std::string m_out;
};

class CFunctionRepeatText : public CFunctionBase<CFunctionRepeatText, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        const size_t count = static_cast<size_t>(CountArgument(v[1]));
        // A formula must not be able to exhaust the process's memory.
        if (count != 0 && text.size() > c_maxRepeatBytes / count) throw OutOfRange();
        std::string out;
        out.reserve(text.size() * count);
        for (size_t i = 0; i < count; ++i) out += text;
        return result.SetString(out, HintOf(v[0]));
    }
};

class CFunctionCompareNoCase : public CFunctionBase<CFunctionCompareNoCase, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        m_a = ArgumentText(v[0]);
        m_b = ArgumentText(v[1]);
        std::transform(m_a.begin(), m_a.end(), m_a.begin(), ToLowerAscii);
        std::transform(m_b.begin(), m_b.end(), m_b.begin(), ToLowerAscii);
        return result.SetLong(Compare(m_a, m_b));
    }

private:
    std::string m_a, m_b;
};

class CFunctionCompareExact : public CFunctionBase<CFunctionCompareExact, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        ArgumentText(v[0]);
        return result.SetLong(Compare(v[0].GetRawString(), ArgumentText(v[1])));
    }
};

class CFunctionTrim : public CFunctionBase<CFunctionTrim, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && IsSpaceAscii(text[begin])) ++begin;
        while (end > begin && IsSpaceAscii(text[end - 1])) --end;
        m_out.assign(text, begin, end - begin);
        return result.SetString(m_out, HintOf(v[0]));
    }

private:
    std::string m_out;
};

class CFunctionFindString : public CFunctionBase<CFunctionFindString, 2, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        const std::string& search = ArgumentText(v[1]);
        const std::int32_t start = v.size() == 3 ? StartArgument(v[2]) : 1;
        size_t counted = 0;
        const size_t from = Step(text, 0, static_cast<size_t>(start - 1), counted);
        const size_t match = text.find(search, from);
        if (match == std::string::npos) return result.SetLong(0);
        counted += CountTo(text, from, match);
        return result.SetLong(static_cast<std::int32_t>(counted + 1));
    }
};

class CFunctionFindFirstOf : public CFunctionBase<CFunctionFindFirstOf, 2, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        const std::string& set = ArgumentText(v[1]);
        const std::int32_t start = v.size() == 3 ? StartArgument(v[2]) : 1;
        size_t counted = 0;
        const size_t from = Step(text, 0, static_cast<size_t>(start - 1), counted);
        // Single bytes are searched together; each multi-byte character of the set as a whole.
        // A character cut off at the end of the set is left out.
        m_singles.clear();
        size_t candidate = std::string::npos;
        size_t errors = 0;
        for (size_t i = 0; i < set.size();) {
            if (static_cast<unsigned char>(set[i]) < 0x80) {
                m_singles.push_back(set[i++]);
                continue;
            }
            const size_t next = btl::utf8::NextUtf8Character(set, errors, i);
            if (next == std::string::npos) break;
            const size_t found = text.find(set.data() + i, from, next - i);
            if (found != std::string::npos &&
                (candidate == std::string::npos || found < candidate)) {
                candidate = found;
            }
            i = next;
        }
        if (!m_singles.empty()) {
            const size_t found = text.find_first_of(m_singles, from);
            if (found != std::string::npos &&
                (candidate == std::string::npos || found < candidate)) {
                candidate = found;
            }
        }
        if (candidate == std::string::npos) return result.SetLong(0);
        counted += CountTo(text, from, candidate);
        return result.SetLong(static_cast<std::int32_t>(counted + 1));
    }

private:
    std::string m_singles;
};

class CFunctionReplaceText : public CFunctionBase<CFunctionReplaceText, 4, 4, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        ArgumentText(v[0]);
        ArgumentText(v[1]);
        const size_t start = static_cast<size_t>(StartArgument(v[2]));
        const size_t count = static_cast<size_t>(CountArgument(v[3]));
        m_out = v[0].GetRawString();
        size_t begin = m_out.size();
        size_t end = m_out.size();
        if (start - 1 <= m_out.size()) {
            size_t counted = 0;
            begin = Step(m_out, 0, start - 1, counted);
            end = Step(m_out, begin, count, counted);
        }
        m_out.replace(begin, end - begin, v[1].GetRawString());
        return result.SetString(m_out, LargerHint(HintOf(v[0]), HintOf(v[1])));
    }

private:
    std::string m_out;
};

class CFunctionSubstituteText : public CFunctionBase<CFunctionSubstituteText, 3, 4, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        ArgumentText(v[0]);
        ArgumentText(v[1]);
        ArgumentText(v[2]);
        size_t occurrence = 0;
        if (v.size() == 4) occurrence = static_cast<size_t>(StartArgument(v[3]));
        const std::string& text = v[0].GetRawString();
        const std::string& oldText = v[1].GetRawString();
        const std::string& newText = v[2].GetRawString();
        m_out.clear();
        size_t from = 0;
        size_t seen = 0;
        if (!oldText.empty()) {
            for (size_t match = text.find(oldText); match != std::string::npos;
                 match = text.find(oldText, from)) {
                ++seen;
                if (occurrence == 0 || seen == occurrence) {
                    m_out.append(text, from, match - from);
                    m_out += newText;
                    from = match + oldText.size();
                    if (occurrence != 0) break;
                } else {
                    m_out.append(text, from, match + oldText.size() - from);
                    from = match + oldText.size();
                }
            }
        }
        m_out.append(text, from, std::string::npos);
        return result.SetString(m_out, LargerHint(HintOf(v[0]), HintOf(v[2])));
    }

private:
    std::string m_out;
};

class CFunctionCodeToChar : public CFunctionBase<CFunctionCodeToChar, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::int32_t code = ArgumentLong(v[0]);
        if (code < 0) throw OutOfRange();
        m_out.clear();
        btl::utf8::AppendCodePoint(m_out, code);
        return result.SetString(m_out, code < 128 ? CValue::orh_ASCII : CValue::orh_Unicode);
    }

private:
    std::string m_out;
};

class CFunctionCharToCode : public CFunctionBase<CFunctionCharToCode, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        return result.SetLong(text.empty() ? 0 : btl::utf8::GetCodePoint(text, 0));
    }
};

class CFunctionStripNonPrintables : public CFunctionBase<CFunctionStripNonPrintables, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& text = ArgumentText(v[0]);
        m_out.clear();
        m_out.reserve(text.size());
        for (char c : text) {
            if (c >= 0x20 && c <= 0x7E) m_out.push_back(c);
        }
        return result.SetString(m_out, CValue::orh_ASCII);
    }

private:
    std::string m_out;
};

class CFunctionIsNumeric : public CFunctionBase<CFunctionIsNumeric, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        return result.SetBool(btl::IsStringNumeric(ArgumentText(v[0]), false, false, false));
    }
};

}  // namespace

void RegisterTextFunctions() {
    Register<CFunctionLength>("Length");
    Register<CFunctionLeft>("Left");
    Register<CFunctionMid>("Mid");
    Register<CFunctionRight>("Right");
    Register<CFunctionToUpper>("ToUpper");
    Register<CFunctionToLower>("ToLower");
    Register<CFunctionRepeatText>("RepeatText");
    Register<CFunctionCompareNoCase>("CompareNoCase");
    Register<CFunctionCompareExact>("CompareExact");
    Register<CFunctionTrim>("Trim");
    Register<CFunctionFindString>("FindString");
    Register<CFunctionFindFirstOf>("FindFirstOf");
    Register<CFunctionReplaceText>("ReplaceText");
    Register<CFunctionSubstituteText>("SubstituteText");
    Register<CFunctionCodeToChar>("CodeToChar");
    Register<CFunctionCharToCode>("CharToCode");
    Register<CFunctionStripNonPrintables>("StripNonPrintables");
    Register<CFunctionIsNumeric>("IsNumeric");
}

}  // namespace nvl::calcetta::impl
