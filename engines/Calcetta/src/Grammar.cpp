#include "Grammar.h"

#include "FunctionTable.h"
#include "OperatorNodes.h"

#include <PlexaroCore/Decimal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace nvl::calcetta::impl {

namespace {

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Spelling {
    const char* text;
    EOperatorType type;
};

constexpr Spelling c_unaryOps[] = {{"+", eOpUnaryPlus}, {"-", eOpUnaryMinus}, {"!", eOpNot}};
constexpr Spelling c_powerOps[] = {{"^", eOpPower}};
constexpr Spelling c_productOps[] = {{"*", eOpMultiply}, {"/", eOpDivide}, {"%", eOpRemainder}};
constexpr Spelling c_sumOps[] = {{"+", eOpAdd}, {"-", eOpSubtract}};
constexpr Spelling c_concatOps[] = {{"&", eOpConcat}};
constexpr Spelling c_relationOps[] = {
    {"<=", eOpLessEqual}, {">=", eOpGreaterEqual}, {"<", eOpLess}, {">", eOpGreater}};
constexpr Spelling c_equalityOps[] = {{"=", eOpEqual}, {"!=", eOpNotEqual}, {"<>", eOpNotEqual}};
constexpr Spelling c_conjunctionOps[] = {{"&&", eOpAnd}};
constexpr Spelling c_expressionOps[] = {{"||", eOpOr}};

// Ends the whole parse at `position` (too deep, too high, an integer literal out of range).
struct ParseAbort {
    size_t position;
};

class Grammar {
public:
    Grammar(const std::string& text, CStoredExpressionImpl& expression, EErrorClue& clue)
        : m_text(text), m_expression(expression), m_clue(clue) {
        m_clue = eSyntaxError;
    }

    size_t pos = 0;

    void SkipWhite() {
        while (pos < m_text.size() && IsWhite(m_text[pos])) ++pos;
    }

    // Each rule returns the height of the tree it built, or 0 when it did not match.
    int Expression() {
        Nest nest(*this);
        return LeftAssociative(c_expressionOps, &Grammar::Conjunction,
                               [this](EOperatorType) { DoOr(m_expression); });
    }

private:
    struct Nest {
        explicit Nest(Grammar& g) : grammar(g) {
            if (++grammar.m_nesting > CParserImpl::c_maxNesting) throw ParseAbort{grammar.pos};
        }
        ~Nest() { --grammar.m_nesting; }
        Grammar& grammar;
    };

    int Grow(int a, int b) {
        const int h = std::max(a, b) + 1;
        if (h > CParserImpl::c_maxTreeHeight) throw ParseAbort{pos};
        return h;
    }

    bool Char(char c) {
        SkipWhite();
        if (pos < m_text.size() && m_text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }

    // The longest spelling of the table at the next token, or eOpNone.
    template <size_t N>
    EOperatorType Operator(const Spelling (&table)[N]) {
        SkipWhite();
        EOperatorType found = eOpNone;
        size_t longest = 0;
        for (const Spelling& s : table) {
            const size_t len = std::strlen(s.text);
            if (len > longest && m_text.compare(pos, len, s.text) == 0) {
                found = s.type;
                longest = len;
            }
        }
        pos += longest;
        return found;
    }

    template <size_t N, class Action>
    int LeftAssociative(const Spelling (&table)[N], int (Grammar::*operand)(), Action action) {
        int h = (this->*operand)();
        if (h == 0) return 0;
        for (;;) {
            const size_t save = pos;
            const EOperatorType op = Operator(table);
            if (op == eOpNone) {
                pos = save;
                break;
            }
            const int right = (this->*operand)();
            if (right == 0) {
                pos = save;
                break;
            }
            action(op);
            h = Grow(h, right);
        }
        return h;
    }

    int Conjunction() {
        return LeftAssociative(c_conjunctionOps, &Grammar::Equality,
                               [this](EOperatorType) { DoAnd(m_expression); });
    }
    int Equality() {
        return LeftAssociative(c_equalityOps, &Grammar::Relation,
                               [this](EOperatorType op) { DoBinaryOp(m_expression, op); });
    }
    int Relation() {
        return LeftAssociative(c_relationOps, &Grammar::Concatenation,
                               [this](EOperatorType op) { DoBinaryOp(m_expression, op); });
    }
    int Concatenation() {
        return LeftAssociative(c_concatOps, &Grammar::Sum,
                               [this](EOperatorType) { DoConcat(m_expression); });
    }
    int Sum() {
        return LeftAssociative(c_sumOps, &Grammar::Product,
                               [this](EOperatorType op) { DoBinaryOp(m_expression, op); });
    }
    int Product() {
        return LeftAssociative(c_productOps, &Grammar::Power,
                               [this](EOperatorType op) { DoBinaryOp(m_expression, op); });
    }

    int Power() {
        const int h = Unary();
        if (h == 0) return 0;
        const size_t save = pos;
        if (Operator(c_powerOps) != eOpNone) {
            Nest nest(*this);
            const int right = Power();
            if (right != 0) {
                DoPower(m_expression);
                return Grow(h, right);
            }
        }
        pos = save;
        return h;
    }

    int Unary() {
        const size_t save = pos;
        const EOperatorType op = Operator(c_unaryOps);
        if (op == eOpNone) pos = save;
        const int h = Primary();
        if (h == 0) return 0;
        DoUnaryOp(m_expression, op);
        return op == eOpNone ? h : Grow(h, 0);
    }

    int Primary() {
        const size_t save = pos;
        if (int h = Literal()) return h;
        pos = save;
        if (int h = FunctionCall()) return h;
        pos = save;
        if (int h = FieldReference()) return h;
        pos = save;
        if (!Char('(')) return 0;
        const int h = Expression();
        if (h == 0 || !Char(')')) return 0;
        return h;
    }

    int Literal() {
        const size_t save = pos;
        if (RealLiteral()) return 1;
        pos = save;
        if (IntegerLiteral()) return 1;
        pos = save;
        if (StringLiteral()) return 1;
        pos = save;
        return BooleanLiteral() ? 1 : 0;
    }

    // Digits accumulated in double arithmetic; false when the value exceeds the largest
    // double.
    bool Digits(size_t& p, double& value, size_t& count) {
        value = 0;
        count = 0;
        while (p < m_text.size() && IsDigit(m_text[p])) {
            value = value * 10 + (m_text[p] - '0');
            ++p;
            ++count;
        }
        return std::isfinite(value);
    }

    bool RealLiteral() {
        SkipWhite();
        size_t p = pos;
        bool negative = false;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) {
            negative = m_text[p] == '-';
            ++p;
        }
        double integerPart = 0;
        size_t integerDigits = 0;
        if (!Digits(p, integerPart, integerDigits)) return false;
        bool point = false;
        double fraction = 0;
        size_t fractionDigits = 0;
        if (p < m_text.size() && m_text[p] == '.') {
            point = true;
            ++p;
            Digits(p, fraction, fractionDigits);
        }
        if (integerDigits == 0 && fractionDigits == 0) return false;
        bool exponentMark = false;
        double exponent = 0;
        if (p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
            exponentMark = true;
            ++p;
            bool negativeExponent = false;
            if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) {
                negativeExponent = m_text[p] == '-';
                ++p;
            }
            size_t exponentDigits = 0;
            if (!Digits(p, exponent, exponentDigits) || exponentDigits == 0) return false;
            if (negativeExponent) exponent = -exponent;
        }
        if (!point && !exponentMark) return false;
        // The nearest double to the literal (correctly rounded), so that 0.3 is the double
        // every other reader of "0.3" gets.
        const size_t digitsBegin = (m_text[pos] == '+' || m_text[pos] == '-') ? pos + 1 : pos;
        const char* first = m_text.data() + digitsBegin;
        const char* last = m_text.data() + p;
        double value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc::result_out_of_range) {
            value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (ec != std::errc() || end != last) {
            return false;
        }
        if (negative) value = -value;
        pos = p;
        DoDouble(m_expression, value);
        return true;
    }

    bool IntegerLiteral() {
        SkipWhite();
        const size_t start = pos;
        size_t p = pos;
        bool negative = false;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) {
            negative = m_text[p] == '-';
            ++p;
        }
        if (p >= m_text.size() || !IsDigit(m_text[p])) return false;
        nvldata::CDecimal value(std::int32_t{0});
        const nvldata::CDecimal ten(std::int32_t{10});
        try {
            for (; p < m_text.size() && IsDigit(m_text[p]); ++p) {
                value *= ten;
                const nvldata::CDecimal digit(std::int32_t{m_text[p] - '0'});
                if (negative) {
                    value -= digit;
                } else {
                    value += digit;
                }
            }
        } catch (const std::range_error&) {
            // Too large for a decimal: the literal has no value.
            throw ParseAbort{start};
        }
        pos = p;
        DoBigNum(m_expression, value);
        return true;
    }

    bool StringLiteral() {
        SkipWhite();
        if (pos >= m_text.size() || m_text[pos] != '"') return false;
        size_t p = pos + 1;
        std::string decoded;
        for (;;) {
            if (p >= m_text.size()) return false;
            const char c = m_text[p];
            if (c == '"') {
                ++p;
                break;
            }
            if (c != '\\') {
                decoded.push_back(c);
                ++p;
                continue;
            }
            if (++p >= m_text.size()) return false;
            const char e = m_text[p++];
            switch (e) {
                case '"':
                case '\'':
                case '\\':
                    decoded.push_back(e);
                    break;
                case 'b':
                    decoded.push_back('\b');
                    break;
                case 't':
                    decoded.push_back('\t');
                    break;
                case 'n':
                    decoded.push_back('\n');
                    break;
                case 'f':
                    decoded.push_back('\f');
                    break;
                case 'r':
                    decoded.push_back('\r');
                    break;
                case 'x':
                case 'X': {
                    int value = 0;
                    size_t digits = 0;
                    for (; p < m_text.size() && HexValue(m_text[p]) >= 0; ++p, ++digits) {
                        value = value * 16 + HexValue(m_text[p]);
                        if (value > 255) return false;
                    }
                    if (digits == 0) return false;
                    decoded.push_back(static_cast<char>(value));
                    break;
                }
                default: {
                    if (e < '0' || e > '7') return false;
                    int value = e - '0';
                    for (; p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '7'; ++p) {
                        value = value * 8 + (m_text[p] - '0');
                        if (value > 255) return false;
                    }
                    decoded.push_back(static_cast<char>(value));
                }
            }
        }
        pos = p;
        DoString(m_expression, decoded);
        return true;
    }

    bool BooleanLiteral() {
        SkipWhite();
        if (m_text.compare(pos, 4, "true") == 0) {
            pos += 4;
            DoBool(m_expression, true);
            return true;
        }
        if (m_text.compare(pos, 5, "false") == 0) {
            pos += 5;
            DoBool(m_expression, false);
            return true;
        }
        return false;
    }

    int FunctionCall() {
        const size_t begin = pos;
        SkipWhite();
        size_t length = 0;
        const IFunctionRegistrar* registrar = FindFunction(m_text, pos, length);
        if (registrar == nullptr) return 0;
        pos += length;
        if (!Char('(')) return 0;
        size_t count = 0;
        int height = 0;
        const size_t listStart = pos;
        if (int h = Expression()) {
            count = 1;
            height = h;
            for (;;) {
                const size_t save = pos;
                if (!Char(',')) {
                    pos = save;
                    break;
                }
                const int next = Expression();
                if (next == 0) {
                    pos = save;
                    break;
                }
                ++count;
                height = std::max(height, next);
            }
        } else {
            pos = listStart;
        }
        if (!Char(')')) return 0;
        // A refused call fails quietly; the name is then read as a field reference, which the
        // "(" after it cannot follow, so the whole parse fails with the clue set here.
        if (!registrar->CheckArgCount(count)) {
            m_clue = eWrongArgumentCount;
            pos = begin;
            return 0;
        }
        if (!registrar->Create(m_expression, count, m_clue)) {
            pos = begin;
            return 0;
        }
        return Grow(height, 0);
    }

    int FieldReference() {
        SkipWhite();
        if (pos < m_text.size() && IsIdentifierStart(m_text[pos])) {
            const size_t start = pos;
            while (pos < m_text.size() && IsIdentifierChar(m_text[pos])) ++pos;
            DoField(m_expression, m_text.substr(start, pos - start));
            return 1;
        }
        if (!Char('`')) return 0;
        // The name: printable characters other than the backtick; white space before the
        // first and after the last is not part of it, white space between them is.
        SkipWhite();
        const size_t start = pos;
        size_t end = pos;
        for (;;) {
            const size_t save = pos;
            SkipWhite();
            const unsigned char c = pos < m_text.size() ? m_text[pos] : 0;
            if (c >= 32 && c <= 126 && c != '`') {
                end = ++pos;
            } else {
                pos = save;
                break;
            }
        }
        if (end == start) return 0;
        if (!Char('`')) return 0;
        DoField(m_expression, m_text.substr(start, end - start));
        return 1;
    }

    const std::string& m_text;
    CStoredExpressionImpl& m_expression;
    EErrorClue& m_clue;
    int m_nesting = 0;
};

}  // namespace

bool CParserImpl::Parse(const std::string& text, size_t& errorPosition,
                        CStoredExpressionImpl& expression, EErrorClue& clue) const {
    Grammar grammar(text, expression, clue);
    bool success = false;
    try {
        grammar.SkipWhite();
        const bool matched = grammar.Expression() != 0;
        grammar.SkipWhite();
        success = matched && grammar.pos == text.size();
        errorPosition = grammar.pos;
    } catch (const ParseAbort& abort) {
        errorPosition = abort.position;
    }
    if (!success) {
        // A failed parse leaves no tree that could be evaluated by mistake.
        expression.nodes.clear();
    }
    return success;
}

}  // namespace nvl::calcetta::impl
