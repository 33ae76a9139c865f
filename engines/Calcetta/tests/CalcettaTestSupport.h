#pragma once

// Parsing and evaluating formulas against the sample field lookup, for the engine's tests.

#include <Calcetta/Calcetta.h>
#include <PlexaroCore/ValueExceptions.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace calcetta_test {

using nvl::calcetta::CParser;
using nvl::calcetta::CStoredExpression;
using nvl::calcetta::EErrorClue;
using nvldata::CValue;

struct ParseOutcome {
    bool ok = false;
    size_t position = 0;
    EErrorClue clue = nvl::calcetta::eSyntaxError;
    std::shared_ptr<CStoredExpression> expression;
};

inline ParseOutcome ParseFormula(const std::string& text) {
    ParseOutcome out;
    CParser parser;
    out.ok = parser.Parse(text, out.position, out.expression, out.clue);
    return out;
}

// Evaluates a formula that must parse; the result's kind and raw text describe it.
inline CValue Eval(const std::string& text) {
    ParseOutcome parsed = ParseFormula(text);
    EXPECT_TRUE(parsed.ok) << text << " fails at " << parsed.position;
    if (!parsed.ok) return CValue();
    nvl::calcetta::CUnitTests::FieldLookup lookup;
    CValue result;
    return parsed.expression->Evaluate(result, lookup);
}

// The byte length of a formula's text result.
inline size_t Length(const std::string& text) {
    return Eval(text).GetRawString().size();
}

// The what() text of the exception that evaluating `text` throws, or "" when none.
template <class Exception>
std::string EvalError(const std::string& text) {
    ParseOutcome parsed = ParseFormula(text);
    EXPECT_TRUE(parsed.ok) << text << " fails at " << parsed.position;
    if (!parsed.ok) return "<no parse>";
    nvl::calcetta::CUnitTests::FieldLookup lookup;
    CValue result;
    try {
        parsed.expression->Evaluate(result, lookup);
    } catch (const Exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<other exception> ") + e.what();
    }
    return "<no exception>";
}

// A row of a table of results: formula, kind, raw text.
struct ResultCase {
    const char* formula;
    CValue::EType type;
    const char* text;
};

inline void ExpectResults(std::initializer_list<ResultCase> cases) {
    for (const ResultCase& c : cases) {
        const CValue v = Eval(c.formula);
        EXPECT_EQ(v.GetType(), c.type) << c.formula << " gives " << v.GetRawString();
        EXPECT_EQ(v.GetRawString(), c.text) << c.formula;
    }
}

// A row of a table of failures: formula and the exception's whole text.
struct ErrorCase {
    const char* formula;
    const char* what;
};

template <class Exception>
void ExpectErrors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases)
        EXPECT_EQ(EvalError<Exception>(c.formula), c.what) << c.formula;
}

}  // namespace calcetta_test
