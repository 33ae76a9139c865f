#pragma once

// Literal, field and operator nodes, and the actions that build them on a stored expression's
// node stack.

#include "EvaluationNode.h"

#include <PlexaroCore/Decimal.h>

#include <cstdint>

namespace nvl::calcetta::impl {

// The operator numbers that the grammar's operator tables deliver.
enum EOperatorType : std::int32_t {
    eOpNone = 0,
    eOpUnaryPlus = 1,
    eOpUnaryMinus = 2,
    eOpNot = 3,
    eOpPower = 4,
    eOpMultiply = 5,
    eOpDivide = 6,
    eOpRemainder = 7,
    eOpAdd = 8,
    eOpSubtract = 9,
    eOpConcat = 10,
    eOpLessEqual = 11,
    eOpGreaterEqual = 12,
    eOpLess = 13,
    eOpGreater = 14,
    eOpEqual = 15,
    eOpNotEqual = 16,
    eOpAnd = 17,
    eOpOr = 18,
};

class CValueHolder : public IEvaluationNode {
public:
    explicit CValueHolder(const nvldata::CValue& value) : m_value(value) {}
    nvldata::CValue& Evaluate(nvldata::CValue& result, IFieldLookup& lookup) override;
    bool IsStringLiteral() const override;

private:
    nvldata::CValue m_value;
};

class CFieldAccessor : public IEvaluationNode {
public:
    explicit CFieldAccessor(std::string name) : m_name(std::move(name)) {}
    nvldata::CValue& Evaluate(nvldata::CValue& result, IFieldLookup& lookup) override;

private:
    std::string m_name;
};

// Brings two operands to one numeric kind (long, decimal or double; booleans count as 0 and 1).
// Throws CannotConvert with the raw text of the operand that failed.
void PromoteToCommonNumeric(nvldata::CValue& left, nvldata::CValue& right);

// Pushes a literal or field node.
void DoDouble(CStoredExpressionImpl& expression, double value);
void DoBigNum(CStoredExpressionImpl& expression, const nvldata::CDecimal& value);
void DoString(CStoredExpressionImpl& expression, const std::string& text);
void DoBool(CStoredExpressionImpl& expression, bool value);
void DoField(CStoredExpressionImpl& expression, const std::string& name);
// Combine the top nodes into an operator node. DoUnaryOp with eOpNone does nothing;
// DoBinaryOp builds the arithmetic and comparison nodes and ignores any other operator.
void DoUnaryOp(CStoredExpressionImpl& expression, EOperatorType type);
void DoBinaryOp(CStoredExpressionImpl& expression, EOperatorType type);
void DoPower(CStoredExpressionImpl& expression);
void DoConcat(CStoredExpressionImpl& expression);
void DoAnd(CStoredExpressionImpl& expression);
void DoOr(CStoredExpressionImpl& expression);

}  // namespace nvl::calcetta::impl
