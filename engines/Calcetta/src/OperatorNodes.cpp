#include "OperatorNodes.h"

#include "Coercion.h"

#include <PlexaroCore/ValueArithmetic.h>

#include <Brantel/BTLStringUtils.h>

#include <cmath>
#include <functional>

namespace nvl::calcetta::impl {

using nvldata::CValue;

namespace {

bool IsCalendar(const CValue& v) {
    return v.IsTypeTimeOrDate();
}

// Binary nodes keep their operand values between evaluations so that strings and decimals
// reuse their storage on the per-update path.
class CBinaryOperNode : public IEvaluationNode {
public:
    CBinaryOperNode(NodePtr left, NodePtr right)
        : m_leftNode(std::move(left)), m_rightNode(std::move(right)) {}

protected:
    void EvaluateBoth(IFieldLookup& lookup) {
        m_leftNode->Evaluate(m_left, lookup);
        m_rightNode->Evaluate(m_right, lookup);
    }

    NodePtr m_leftNode;
    NodePtr m_rightNode;
    CValue m_left;
    CValue m_right;
};

template <class Op>
class CBinaryArithmeticOperatorNode : public CBinaryOperNode {
public:
    using CBinaryOperNode::CBinaryOperNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        EvaluateBoth(lookup);
        if (!IsCalendar(m_left) && !IsCalendar(m_right)) {
            PromoteToCommonNumeric(m_left, m_right);
        }
        try {
            result = m_op(m_left, m_right);
        } catch (const nvldata::CDataModelValueException& e) {
            // Calendar arithmetic with an operand it cannot use: the value operator's message
            // ends with the raw text of the value that failed to convert.
            const std::string what = e.what();
            const size_t detail = what.find(": ");
            throw CannotConvert(detail == std::string::npos ? what : what.substr(detail + 2));
        }
        return result;
    }

private:
    Op m_op;
};

template <class Op>
class CBinaryComparisonOperatorNode : public CBinaryOperNode {
public:
    using CBinaryOperNode::CBinaryOperNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        EvaluateBoth(lookup);
        const bool sameCalendar = IsCalendar(m_left) && m_left.GetType() == m_right.GetType();
        if (!sameCalendar) {
            try {
                PromoteToCommonNumeric(m_left, m_right);
            } catch (const CannotConvert&) {
                m_left.CoerceToString();
                m_right.CoerceToString();
            }
        }
        // Who posted a field value is no part of its value in a formula.
        if (m_left.IsPostUserTracked()) m_left.ResetPostUser(true);
        if (m_right.IsPostUserTracked()) m_right.ResetPostUser(true);
        result.SetBool(m_op(m_left, m_right));
        return result;
    }

private:
    Op m_op;
};

class CPowerNode : public CBinaryOperNode {
public:
    using CBinaryOperNode::CBinaryOperNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        EvaluateBoth(lookup);
        PromoteToCommonNumeric(m_left, m_right);
        CoerceToDoubleOrThrow(m_left);
        CoerceToDoubleOrThrow(m_right);
        const double base = m_left.GetDouble();
        const double exponent = m_right.GetDouble();
        if (base == 0.0 && exponent < 0.0) throw DivideByZero();
        const double power = std::pow(base, exponent);
        if (std::isnan(power)) throw OutOfRange();
        result.SetDouble(power);
        return result;
    }
};

class CLogicalAndNode : public CBinaryOperNode {
public:
    using CBinaryOperNode::CBinaryOperNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        result.SetBool(false);
        m_leftNode->Evaluate(m_left, lookup);
        CoerceToBoolOrThrow(m_left);
        if (m_left.GetBool()) {
            m_rightNode->Evaluate(m_right, lookup);
            CoerceToBoolOrThrow(m_right);
            result.SetBool(m_right.GetBool());
        }
        return result;
    }
};

class CLogicalOrNode : public CBinaryOperNode {
public:
    using CBinaryOperNode::CBinaryOperNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        m_leftNode->Evaluate(m_left, lookup);
        CoerceToBoolOrThrow(m_left);
        if (m_left.GetBool()) {
            result.SetBool(true);
        } else {
            m_rightNode->Evaluate(m_right, lookup);
            CoerceToBoolOrThrow(m_right);
            result.SetBool(m_right.GetBool());
        }
        return result;
    }
};

class CConcatNode : public CBinaryOperNode {
public:
    using CBinaryOperNode::CBinaryOperNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        m_leftNode->Evaluate(m_left, lookup);
        m_left.CoerceToString();
        m_rightNode->Evaluate(m_right, lookup);
        m_right.CoerceToString();
        const CValue::EOrigReprHint l = m_left.GetOrigReprHint();
        const CValue::EOrigReprHint r = m_right.GetOrigReprHint();
        CValue::EOrigReprHint hint = CValue::orh_Unicode;
        if (l == r || r == CValue::orh_ASCII) {
            hint = l;
        } else if (l == CValue::orh_ASCII) {
            hint = r;
        }
        m_text.assign(m_left.GetRawString());
        m_text.append(m_right.GetRawString());
        result.SetString(m_text, hint);
        return result;
    }

private:
    std::string m_text;
};

class CUnaryNode : public IEvaluationNode {
public:
    explicit CUnaryNode(NodePtr operand) : m_operandNode(std::move(operand)) {}

protected:
    NodePtr m_operandNode;
    CValue m_operand;
};

class CUnaryPlusNode : public CUnaryNode {
public:
    using CUnaryNode::CUnaryNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        m_operandNode->Evaluate(m_operand, lookup);
        switch (m_operand.GetType()) {
            case CValue::type_Long:
            case CValue::type_Decimal:
            case CValue::type_Double:
            case CValue::type_Time:
                break;
            default:
                CoerceToLongOrThrow(m_operand);
        }
        result = m_operand;
        return result;
    }
};

class CUnaryMinusNode : public CUnaryNode {
public:
    using CUnaryNode::CUnaryNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        m_operandNode->Evaluate(result, lookup);
        CoerceOrThrow(result, [](CValue& v) { v.Negate(); });
        return result;
    }
};

class CUnaryNegateNode : public CUnaryNode {
public:
    using CUnaryNode::CUnaryNode;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        m_operandNode->Evaluate(m_operand, lookup);
        CoerceToBoolOrThrow(m_operand);
        result.SetBool(!m_operand.GetBool());
        return result;
    }
};

template <class Node>
void Combine(CStoredExpressionImpl& expression) {
    if (expression.nodes.size() < 2) throw CalcettaException();
    NodePtr right = expression.PopNode();
    NodePtr left = expression.PopNode();
    expression.PushNode(std::make_shared<Node>(std::move(left), std::move(right)));
}

}  // namespace

CValue& CValueHolder::Evaluate(CValue& result, IFieldLookup&) {
    result = m_value;
    return result;
}

bool CValueHolder::IsStringLiteral() const {
    return m_value.GetType() == CValue::type_String;
}

CValue& CFieldAccessor::Evaluate(CValue& result, IFieldLookup& lookup) {
    return lookup.GetValue(result, m_name);
}

void PromoteToCommonNumeric(CValue& left, CValue& right) {
    CoerceToBestNumericOrThrow(left);
    CoerceToBestNumericOrThrow(right);
    const CValue::EType lt = left.GetType();
    const CValue::EType rt = right.GetType();
    switch (lt) {
        case CValue::type_Bool:
            if (rt == CValue::type_Bool) {
                CoerceToLongOrThrow(right);
                CoerceToLongOrThrow(left);
            } else if (rt == CValue::type_Long) {
                CoerceToLongOrThrow(left);
            } else if (rt == CValue::type_Decimal) {
                CoerceToDecimalOrThrow(left);
            } else {
                CoerceToDoubleOrThrow(left);
            }
            break;
        case CValue::type_Long:
            if (rt == CValue::type_Bool) {
                CoerceToLongOrThrow(right);
            } else if (rt == CValue::type_Decimal) {
                CoerceToDecimalOrThrow(left);
            } else if (rt == CValue::type_Double) {
                CoerceToDoubleOrThrow(left);
            }
            break;
        case CValue::type_Decimal:
            if (rt != CValue::type_Decimal) CoerceToDecimalOrThrow(right);
            break;
        case CValue::type_Double:
            if (rt == CValue::type_Decimal) {
                CoerceToDecimalOrThrow(left);
            } else if (rt != CValue::type_Double) {
                CoerceToDoubleOrThrow(right);
            }
            break;
        default:
            throw CannotConvert(left.GetRawString());
    }
}

void DoDouble(CStoredExpressionImpl& expression, double value) {
    CValue v;
    try {
        v.SetDouble(value);
    } catch (const NumericOverflow&) {
        // An out-of-range literal keeps its infinite double.
    }
    expression.PushValue(v);
}

void DoBigNum(CStoredExpressionImpl& expression, const nvldata::CDecimal& value) {
    CValue v;
    std::int32_t asLong = 0;
    try {
        value.ToLong(asLong);
        v.SetLong(asLong);
    } catch (const std::range_error&) {
        v.SetDecimal(value);
    }
    expression.PushValue(v);
}

void DoString(CStoredExpressionImpl& expression, const std::string& text) {
    expression.PushValue(
        CValue(text, btl::IsStringASCII(text) ? CValue::orh_ASCII : CValue::orh_Unicode));
}

void DoBool(CStoredExpressionImpl& expression, bool value) {
    expression.PushValue(CValue(value));
}

void DoField(CStoredExpressionImpl& expression, const std::string& name) {
    expression.dependentFields.insert(name);
    expression.PushNode(std::make_shared<CFieldAccessor>(name));
}

void DoUnaryOp(CStoredExpressionImpl& expression, EOperatorType type) {
    if (type == eOpNone) return;
    if (expression.nodes.empty()) throw CalcettaException();
    NodePtr operand = expression.PopNode();
    switch (type) {
        case eOpUnaryPlus:
            expression.PushNode(std::make_shared<CUnaryPlusNode>(std::move(operand)));
            break;
        case eOpUnaryMinus:
            expression.PushNode(std::make_shared<CUnaryMinusNode>(std::move(operand)));
            break;
        case eOpNot:
            expression.PushNode(std::make_shared<CUnaryNegateNode>(std::move(operand)));
            break;
        default:
            expression.PushNode(std::move(operand));
    }
}

void DoBinaryOp(CStoredExpressionImpl& expression, EOperatorType type) {
    switch (type) {
        case eOpMultiply:
            return Combine<CBinaryArithmeticOperatorNode<std::multiplies<CValue>>>(expression);
        case eOpDivide:
            return Combine<CBinaryArithmeticOperatorNode<std::divides<CValue>>>(expression);
        case eOpRemainder:
            return Combine<CBinaryArithmeticOperatorNode<std::modulus<CValue>>>(expression);
        case eOpAdd:
            return Combine<CBinaryArithmeticOperatorNode<std::plus<CValue>>>(expression);
        case eOpSubtract:
            return Combine<CBinaryArithmeticOperatorNode<std::minus<CValue>>>(expression);
        case eOpLessEqual:
            return Combine<CBinaryComparisonOperatorNode<std::less_equal<CValue>>>(expression);
        case eOpGreaterEqual:
            return Combine<CBinaryComparisonOperatorNode<std::greater_equal<CValue>>>(expression);
        case eOpLess:
            return Combine<CBinaryComparisonOperatorNode<std::less<CValue>>>(expression);
        case eOpGreater:
            return Combine<CBinaryComparisonOperatorNode<std::greater<CValue>>>(expression);
        case eOpEqual:
            return Combine<CBinaryComparisonOperatorNode<std::equal_to<CValue>>>(expression);
        case eOpNotEqual:
            return Combine<CBinaryComparisonOperatorNode<std::not_equal_to<CValue>>>(expression);
        default:
            return;
    }
}

void DoPower(CStoredExpressionImpl& expression) {
    Combine<CPowerNode>(expression);
}
void DoConcat(CStoredExpressionImpl& expression) {
    Combine<CConcatNode>(expression);
}
void DoAnd(CStoredExpressionImpl& expression) {
    Combine<CLogicalAndNode>(expression);
}
void DoOr(CStoredExpressionImpl& expression) {
    Combine<CLogicalOrNode>(expression);
}

// The stack primitives and the dummy lookup.

CValue& IEvaluationNode::CDummyLookup::GetValue(CValue& result, const std::string&) const {
    return result.SetNull();
}

CValue& IEvaluationNode::CDummyLookup::GetPreviousValue(CValue& result, size_t,
                                                        const std::string&) const {
    return result.SetNull();
}

void CStoredExpressionImpl::PushValue(const CValue& value) {
    nodes.push_back(std::make_shared<CValueHolder>(value));
}

NodePtr CStoredExpressionImpl::PopNode() {
    if (nodes.empty()) throw CalcettaException();
    NodePtr node = std::move(nodes.back());
    nodes.pop_back();
    return node;
}

void CStoredExpressionImpl::PopArguments(size_t count, NodeVector& arguments) {
    if (nodes.size() < count) throw CalcettaException();
    arguments.resize(count);
    for (size_t i = count; i > 0; --i) arguments[i - 1] = PopNode();
}

}  // namespace nvl::calcetta::impl
