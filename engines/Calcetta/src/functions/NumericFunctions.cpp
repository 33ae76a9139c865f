// Min, Max, Abs, Mean and GeometricMean work in the value's own numeric kinds; Median, Mode
// and the rounding functions in doubles.

#include "Coercion.h"
#include "FunctionFramework.h"

#include <PlexaroCore/ValueArithmetic.h>

#include <algorithm>
#include <cmath>

namespace nvl::calcetta::impl {

using nvldata::CValue;

namespace {

class CFunctionMin : public CFunctionBase<CFunctionMin, 2, 2, 1> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToBestNumeric(v);
        size_t best = 0;
        for (size_t k = 1; k < v.size(); ++k) {
            if (v[k] < v[best]) best = k;
        }
        result = v[best];
        return result;
    }
};

class CFunctionMax : public CFunctionBase<CFunctionMax, 2, 2, 1> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToBestNumeric(v);
        size_t best = 0;
        for (size_t k = 1; k < v.size(); ++k) {
            if (v[best] < v[k]) best = k;
        }
        result = v[best];
        return result;
    }
};

class CFunctionAbs : public CFunctionBase<CFunctionAbs, 1, 1, 0> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        if (v[0].GetType() != CValue::type_Time) CoerceToBestNumericOrThrow(v[0]);
        result = v[0];
        CoerceOrThrow(result, [](CValue& x) { x.Abs(); });
        return result;
    }
};

class CFunctionMean : public CFunctionBase<CFunctionMean, 1, 1, 1> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToBestNumeric(v);
        CValue sum(0.0);
        for (const CValue& x : v) sum = sum + x;
        result = sum / CValue(static_cast<double>(v.size()));
        return result;
    }
};

class CFunctionGeometricMean : public CFunctionBase<CFunctionGeometricMean, 1, 1, 1> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToBestNumeric(v);
        CValue product(1.0);
        for (const CValue& x : v) product = product * x;
        CoerceToDoubleOrThrow(product);
        return result.SetDouble(std::pow(product.GetDouble(), 1.0 / static_cast<double>(v.size())));
    }
};

class CFunctionMedian : public CFunctionBase<CFunctionMedian, 1, 1, 1> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToDouble(v);
        m_sorted.clear();
        for (const CValue& x : v) m_sorted.push_back(x.GetDouble());
        std::sort(m_sorted.begin(), m_sorted.end());
        const size_t n = m_sorted.size();
        if (n % 2 == 1) return result.SetDouble(m_sorted[n / 2]);
        return result.SetDouble((m_sorted[n / 2 - 1] + m_sorted[n / 2]) * 0.5);
    }

private:
    std::vector<double> m_sorted;
};

class CFunctionMode : public CFunctionBase<CFunctionMode, 1, 1, 1> {
public:
    using CFunctionBase::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        CoerceArgumentsToDouble(v);
        // Ties go to the value that reached the winning count first.
        m_counts.clear();
        size_t bestCount = 0;
        double best = 0;
        for (const CValue& x : v) {
            const double d = x.GetDouble();
            auto it = std::find_if(m_counts.begin(), m_counts.end(),
                                   [d](const auto& e) { return e.first == d; });
            if (it == m_counts.end()) it = m_counts.insert(m_counts.end(), {d, 0});
            if (++it->second > bestCount) {
                bestCount = it->second;
                best = d;
            }
        }
        return result.SetDouble(best);
    }

private:
    std::vector<std::pair<double, size_t>> m_counts;
};

double RoundHalfAway(double q) {
    return q >= 0 ? std::floor(q + 0.5) : std::ceil(q - 0.5);
}

double RoundHalfEven(double q) {
    const double t = std::trunc(q);
    if (std::fmod(t, 2.0) != 0.0) return RoundHalfAway(q);
    return q < 0 ? std::floor(q + 0.5) : std::ceil(q - 0.5);
}

template <class T, double (*Rule)(double)>
class CRoundingFunction : public CFunctionBase<T, 1, 2, 0> {
public:
    using CFunctionBase<T, 1, 2, 0>::CFunctionBase;
    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = this->EvaluateArguments(lookup);
        CoerceArgumentsToDouble(v);
        const double x = v[0].GetDouble();
        if (v.size() == 1) return result.SetDouble(Rule(x));
        const double step = v[1].GetDouble();
        if (!(step > 0)) throw OutOfRange();
        return result.SetDouble(Rule(x / step) * step);
    }
};

double Floor(double q) {
    return std::floor(q);
}
double Ceiling(double q) {
    return std::ceil(q);
}

class CFunctionFloor : public CRoundingFunction<CFunctionFloor, Floor> {
    using CRoundingFunction::CRoundingFunction;
};
class CFunctionCeiling : public CRoundingFunction<CFunctionCeiling, Ceiling> {
    using CRoundingFunction::CRoundingFunction;
};
class CFunctionRound : public CRoundingFunction<CFunctionRound, RoundHalfAway> {
    using CRoundingFunction::CRoundingFunction;
};
class CFunctionBankersRound : public CRoundingFunction<CFunctionBankersRound, RoundHalfEven> {
    using CRoundingFunction::CRoundingFunction;
};

}  // namespace

void RegisterNumericFunctions() {
    Register<CFunctionMin>("Min");
    Register<CFunctionMax>("Max");
    Register<CFunctionAbs>("Abs");
    Register<CFunctionMean>("Mean");
    Register<CFunctionGeometricMean>("GeometricMean");
    Register<CFunctionMedian>("Median");
    Register<CFunctionMode>("Mode");
    Register<CFunctionFloor>("Floor");
    Register<CFunctionCeiling>("Ceiling");
    Register<CFunctionRound>("Round");
    Register<CFunctionBankersRound>("BankersRound");
}

}  // namespace nvl::calcetta::impl
