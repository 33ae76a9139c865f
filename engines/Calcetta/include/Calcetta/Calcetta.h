#pragma once

// Calcetta, the expression engine: formula text is parsed once into a stored expression, which
// lists the fields it reads and is then evaluated, on every update, against a field lookup into
// one typed nvldata::CValue.
//
// Parsing reports failure by its return value, a byte offset and an EErrorClue; it never
// throws for bad text. Evaluation reports failure only by the exceptions of
// <PlexaroCore/CalcettaExceptions.h> (re-exported here) and never logs.
//
// Threads: the engine creates no threads and takes no locks. A stored expression (with all its
// copies) is evaluated by one thread at a time, because some nodes keep caches and scratch
// values between evaluations. Parses may not run while ReleaseFunctionTable runs.

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/Value.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace nvl::calcetta {

namespace impl {
class CParserImpl;
class CStoredExpressionImpl;
}  // namespace impl

// Why a parse failed.
enum EErrorClue {
    eSyntaxError = 0,          // not a well-formed expression
    eWrongArgumentCount = 1,   // a built-in function called with a wrong number of arguments
    eFieldNameNotLiteral = 2,  // an argument that must name a field is not a quoted literal
};

// The source of field values for an evaluation; clients implement it over a record.
class IFieldLookup {
public:
    virtual ~IFieldLookup() = default;
    // Writes the current value of `fieldName` into `result` and returns it. Throws
    // FieldNotFound for an unknown name.
    virtual nvldata::CValue& GetValue(nvldata::CValue& result,
                                      const std::string& fieldName) const = 0;
    // Writes an earlier value (`historyIndex` 0 is the most recent earlier value) into `result`
    // and returns it. Throws FieldNotFound for an unknown name and OutOfRange for an index
    // beyond the history kept.
    virtual nvldata::CValue& GetPreviousValue(nvldata::CValue& result, size_t historyIndex,
                                              const std::string& fieldName) const = 0;
};

// A compiled expression. Copies share the same tree and dependent-field set.
class CStoredExpression {
public:
    // An empty expression: Evaluate throws CalcettaException.
    CStoredExpression();
    CStoredExpression(const CStoredExpression& other);
    CStoredExpression& operator=(const CStoredExpression& other);
    ~CStoredExpression();

    // Evaluates the expression, reading fields through `lookup`, into `result`. Exceptions of
    // the nodes and of the lookup pass through unchanged; `result` then holds whatever the
    // failing node last wrote.
    nvldata::CValue& Evaluate(nvldata::CValue& result, IFieldLookup& lookup);
    // Every field name the expression reads, each once, ordered byte by byte. Valid while the
    // expression lives.
    const std::set<std::string>& GetDependentFields() const;

private:
    friend class CParser;
    std::shared_ptr<impl::CStoredExpressionImpl> m_impl;
};

// Parses formula text. A parser holds no state between parses; copies share one
// implementation.
class CParser {
public:
    CParser();
    CParser(const CParser& other);
    CParser& operator=(const CParser& other);
    ~CParser();

    // Parses `text` into a new stored expression, which `result` then points to (also after a
    // failure, when it must not be used). Returns true on success. `errorPosition` receives the
    // byte offset where the scan stopped (the text's length on success); `clue` why it failed.
    // Throws only on exhausted memory or an internal inconsistency (CalcettaException).
    bool Parse(const std::string& text, size_t& errorPosition,
               std::shared_ptr<CStoredExpression>& result, EErrorClue& clue);

    // Empties the process-wide function table and releases the time-zone table of the
    // foundation. Call once at shutdown, after the last parse: later formulas that call a
    // built-in function no longer parse.
    static void ReleaseFunctionTable();

private:
    std::shared_ptr<impl::CParserImpl> m_impl;
};

// A fixed sample field lookup for tests and examples: current values of BID, ASK, NAME, VOL,
// TEXT_C, TEXT_J and TEXT_U, and four earlier values of BID, ASK and VOL.
class CUnitTests {
public:
    CUnitTests& operator=(const CUnitTests&) = default;

    class FieldLookup : public IFieldLookup {
    public:
        FieldLookup() = default;
        FieldLookup(const FieldLookup&) = default;
        FieldLookup& operator=(const FieldLookup&) = default;
        ~FieldLookup() override = default;

        nvldata::CValue& GetValue(nvldata::CValue& result,
                                  const std::string& fieldName) const override;
        nvldata::CValue& GetPreviousValue(nvldata::CValue& result, size_t historyIndex,
                                          const std::string& fieldName) const override;
    };
};

}  // namespace nvl::calcetta
