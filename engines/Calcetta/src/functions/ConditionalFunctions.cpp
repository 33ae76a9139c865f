// If, GetEnv, PreviousValue, MovingAverage and Raise.

#include "Coercion.h"
#include "FunctionFramework.h"

#include <climits>
#include <cstdlib>

namespace nvl::calcetta::impl {

using nvldata::CValue;

namespace {

class CFunctionIf : public CFunctionBase<CFunctionIf, 3, 3, 0> {
public:
    using CFunctionBase::CFunctionBase;
    // Only the chosen branch is evaluated.
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        m_arguments[0]->Evaluate(m_condition, lookup);
        CoerceToBoolOrThrow(m_condition);
        return m_arguments[m_condition.GetBool() ? 1 : 2]->Evaluate(result, lookup);
    }

private:
    CValue m_condition;
};

class CFunctionGetEnv : public CFunctionBase<CFunctionGetEnv, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const char* value = std::getenv(ArgumentText(v[0]).c_str());
        if (value == nullptr) return result.SetLong(0);
        return result.SetString(value, CValue::orh_ASCII);
    }
};

class CFunctionPreviousValue : public CFunctionBase<CFunctionPreviousValue, 2, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    bool Validate(CStoredExpressionImpl& expression, EErrorClue& clue) override {
        return CheckFieldNameArgument(expression, 0, clue);
    }
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& name = ArgumentText(v[0]);
        const std::int32_t n = ArgumentLong(v[1]);
        if (n < 1) throw OutOfRange();
        return lookup.GetPreviousValue(result, static_cast<size_t>(n - 1), name);
    }
};

class CFunctionMovingAverage : public CFunctionBase<CFunctionMovingAverage, 1, 2, 0> {
public:
    using CFunctionBase::CFunctionBase;
    bool Validate(CStoredExpressionImpl& expression, EErrorClue& clue) override {
        return CheckFieldNameArgument(expression, 0, clue);
    }
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        const std::string& name = ArgumentText(v[0]);
        std::int32_t count = INT32_MAX;
        if (v.size() == 2) {
            count = ArgumentLong(v[1]);
            if (count < 1) throw OutOfRange();
        }
        lookup.GetValue(m_item, name);
        CoerceToDoubleOrThrow(m_item);
        double sum = m_item.GetDouble();
        std::int64_t kept = 1;
        try {
            for (std::int32_t i = 0; i < count - 1; ++i) {
                lookup.GetPreviousValue(m_item, static_cast<size_t>(i), name);
                if (m_item.IsNull()) break;
                CoerceToDoubleOrThrow(m_item);
                sum += m_item.GetDouble();
                ++kept;
            }
        } catch (const OutOfRange&) {
            // The end of the history.
        }
        return result.SetDouble(sum / static_cast<double>(kept));
    }

private:
    CValue m_item;
};

class CFunctionRaise : public CFunctionBase<CFunctionRaise, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        throw UserException(ArgumentText(v[0]));
    }
};

}  // namespace

void RegisterConditionalFunctions() {
    Register<CFunctionIf>("If");
    Register<CFunctionGetEnv>("GetEnv");
    Register<CFunctionPreviousValue>("PreviousValue");
    Register<CFunctionMovingAverage>("MovingAverage");
    Register<CFunctionRaise>("Raise");
}

}  // namespace nvl::calcetta::impl
