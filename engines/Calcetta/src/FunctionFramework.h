#pragma once

// Built-in functions: the registrar that checks a call's argument count and builds its node,
// the function node base with its argument list, and the argument coercions.

#include "EvaluationNode.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nvl::calcetta::impl {

class IFunctionRegistrar {
public:
    virtual ~IFunctionRegistrar() = default;
    virtual bool CheckArgCount(size_t count) const = 0;
    // Pops `count` argument nodes, builds the function node, validates it and pushes it.
    // False, with `clue` set, when the node refuses its arguments.
    virtual bool Create(CStoredExpressionImpl& expression, size_t count,
                        EErrorClue& clue) const = 0;
};

class CFunctionNode : public IEvaluationNode {
public:
    explicit CFunctionNode(const NodeVector& arguments) : m_arguments(arguments) {}

    // A check run once when the node is created; true here.
    virtual bool Validate(CStoredExpressionImpl& expression, EErrorClue& clue) { return true; }

    const NodeVector& Arguments() const { return m_arguments; }

protected:
    // Evaluates every argument, in written order, into `values` (resized to the argument
    // count). An argument's exception stops the loop and passes through.
    void EvaluateArguments(std::vector<nvldata::CValue>& values, IFieldLookup& lookup);
    // Evaluates the arguments into the node's own scratch vector, kept between evaluations.
    std::vector<nvldata::CValue>& EvaluateArguments(IFieldLookup& lookup) {
        EvaluateArguments(m_values, lookup);
        return m_values;
    }
    // Argument `index` must be a quoted string literal; its text becomes a dependent field.
    // Otherwise sets `clue` to eFieldNameNotLiteral and returns false.
    bool CheckFieldNameArgument(CStoredExpressionImpl& expression, size_t index, EErrorClue& clue);

    NodeVector m_arguments;
    std::vector<nvldata::CValue> m_values;
};

// The coercions of argument values; the first failure throws CannotConvert with that value's
// raw text, leaving the earlier values converted.
void CoerceArgumentsToBestNumeric(std::vector<nvldata::CValue>& values);
void CoerceArgumentsToDouble(std::vector<nvldata::CValue>& values);
void CoerceArgumentsToLong(std::vector<nvldata::CValue>& values);
void CoerceFirstArgumentsToLong(std::vector<nvldata::CValue>& values, size_t count);

// Argument helpers for the functions.
const std::string& ArgumentText(nvldata::CValue& value);  // CoerceToString, then the text
std::int32_t ArgumentLong(nvldata::CValue& value);        // CannotConvert with the raw text

template <class T, int MinArgs, int MaxArgs, int Unbounded>
class CFunctionBase : public CFunctionNode {
public:
    static constexpr size_t c_minArgs = MinArgs;
    static constexpr size_t c_maxArgs = MaxArgs;
    static constexpr bool c_unbounded = Unbounded != 0;
    using CFunctionNode::CFunctionNode;
};

template <class T>
class CFunctionRegistrar : public IFunctionRegistrar {
public:
    constexpr CFunctionRegistrar() = default;

    bool CheckArgCount(size_t count) const override {
        if (T::c_unbounded) return count >= T::c_minArgs;
        return count >= T::c_minArgs && count <= T::c_maxArgs;
    }

    bool Create(CStoredExpressionImpl& expression, size_t count, EErrorClue& clue) const override {
        NodeVector arguments;
        expression.PopArguments(count, arguments);
        auto node = std::make_shared<T>(arguments);
        if (!node->Validate(expression, clue)) return false;
        expression.PushNode(std::move(node));
        return true;
    }

    // The one registrar of the function; constant-initialised, so it does no work before main.
    static const IFunctionRegistrar* Instance() {
        static const CFunctionRegistrar<T> s_registrar;
        return &s_registrar;
    }
};

// Enters `name` (lower-cased) into the function table; an empty or known name is ignored.
void RegisterFunction(const std::string& name, const IFunctionRegistrar* registrar);

template <class T>
void Register(const char* name) {
    RegisterFunction(name, CFunctionRegistrar<T>::Instance());
}

// The families of built-in functions, each registering its functions in table order.
void RegisterDateTimeFunctions();
void RegisterDateTextFunctions();
void RegisterConditionalFunctions();
void RegisterNumericFunctions();
void RegisterFormatFunctions();
void RegisterTextFunctions();

}  // namespace nvl::calcetta::impl
