#pragma once

// The formula grammar: a hand-written recursive descent with ordered choice. Each rule either
// matches, building its nodes on the stored expression's stack, or fails, leaving the scan
// position where the rules below put it (the error position of a failed parse):
//  - a token skips the white space before it; when the token then does not match, the skip
//    is not undone;
//  - a choice, an optional part and each round of a repetition go back to where they began
//    when they fail; a sequence that fails part way does not.
//
// Nesting (parentheses, calls, right-nested powers) and the height of the built tree are
// bounded, so that no formula can exhaust the stack while it is parsed, evaluated or freed;
// beyond the bounds, and for an integer literal too large for a decimal, the parse fails at
// once at that point.

#include "EvaluationNode.h"

#include <cstddef>
#include <string>

namespace nvl::calcetta::impl {

class CParserImpl {
public:
    // Parentheses, call arguments and right-nested powers deeper than this fail the parse.
    static constexpr int c_maxNesting = 200;
    // Trees higher than this (such as a chain of thousands of additions) fail the parse.
    static constexpr int c_maxTreeHeight = 2000;

    // Runs the grammar over `text` into `expression`. Returns whether the whole text is one
    // expression; `errorPosition` and `clue` as CParser::Parse describes them.
    bool Parse(const std::string& text, size_t& errorPosition, CStoredExpressionImpl& expression,
               EErrorClue& clue) const;
};

}  // namespace nvl::calcetta::impl
