#include "FunctionFramework.h"

#include "Coercion.h"

namespace nvl::calcetta::impl {

using nvldata::CValue;

void CFunctionNode::EvaluateArguments(std::vector<CValue>& values, IFieldLookup& lookup) {
    values.resize(m_arguments.size());
    for (size_t i = 0; i < m_arguments.size(); ++i) m_arguments[i]->Evaluate(values[i], lookup);
}

bool CFunctionNode::CheckFieldNameArgument(CStoredExpressionImpl& expression, size_t index,
                                           EErrorClue& clue) {
    if (index < m_arguments.size() && m_arguments[index]->IsStringLiteral()) {
        IEvaluationNode::CDummyLookup dummy;
        CValue name;
        m_arguments[index]->Evaluate(name, dummy);
        name.CoerceToString();
        expression.dependentFields.insert(name.GetRawString());
        return true;
    }
    clue = eFieldNameNotLiteral;
    return false;
}

void CoerceArgumentsToBestNumeric(std::vector<CValue>& values) {
    for (CValue& v : values) CoerceToBestNumericOrThrow(v);
}

void CoerceArgumentsToDouble(std::vector<CValue>& values) {
    for (CValue& v : values) CoerceToDoubleOrThrow(v);
}

void CoerceArgumentsToLong(std::vector<CValue>& values) {
    for (CValue& v : values) CoerceToLongOrThrow(v);
}

void CoerceFirstArgumentsToLong(std::vector<CValue>& values, size_t count) {
    for (size_t i = 0; i < count && i < values.size(); ++i) CoerceToLongOrThrow(values[i]);
}

const std::string& ArgumentText(CValue& value) {
    return value.CoerceToString().GetRawString();
}

std::int32_t ArgumentLong(CValue& value) {
    CoerceToLongOrThrow(value);
    return value.GetLong();
}

}  // namespace nvl::calcetta::impl
