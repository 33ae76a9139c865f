// Format and ImpliedPrice: both keep a parsed rule in the node and reparse only when the rule
// text (Format) or the number of decimals (ImpliedPrice) changes.

#include "FormatFunctions.h"

#include <PlexaroCore/ValueExceptions.h>

namespace nvl::calcetta::impl {

using nvldata::CValue;

CValue& CFunctionFormat::Evaluate(CValue& result, IFieldLookup& lookup) {
    auto& v = EvaluateArguments(lookup);
    const std::string& rule = ArgumentText(v[1]);
    if (!m_ruleParsed || rule != m_config.GetInputString()) {
        m_config.SetInputString(rule, nvldata::CFormatRule::rt_Unspecified);
        m_ruleParsed = true;
        // The engine is this node's own: its rule changes only here.
        if (m_config.IsSuccess()) m_engine.SetRule(m_config.GetFormatRule());
    }
    const std::string* inputFormat = v.size() == 3 ? &v[2].GetRawString() : &m_noInputFormat;
    if (!m_config.IsSuccess()) throw OutOfRange();
    try {
        m_out.clear();
        if (m_engine.IsNumericRule()) {
            m_out = v[0].GetRawString();
            m_engine.RemoveExponent(m_out, v[0].GetOrigReprHint() != CValue::orh_ASCII);
        }
        CValue::EOrigReprHint hint = CValue::orh_ASCII;
        m_engine.Apply(v[0], m_out, hint, inputFormat);
        return result.SetString(m_out, hint);
    } catch (const nvldata::CValueCoerceException& e) {
        throw CannotConvert(e.what());
    }
}

namespace {

class CFunctionImpliedPrice : public CFunctionBase<CFunctionImpliedPrice, 3, 5, 0> {
public:
    using CFunctionBase::CFunctionBase;

    CValue& Evaluate(CValue& result, IFieldLookup& lookup) override {
        auto& v = EvaluateArguments(lookup);
        try {
            v[2].CoerceToLong();
            const std::int32_t decimals = v[2].GetLong();
            if (decimals <= 0) throw OutOfRange();
            if (decimals != m_cachedDecimals) {
                m_ruleText.assign("0.");
                m_ruleText.append(static_cast<size_t>(decimals), '0');
                m_config.SetInputString(m_ruleText, nvldata::CFormatRule::rt_Unspecified);
                if (m_config.IsSuccess()) m_engine.SetRule(m_config.GetFormatRule());
                m_cachedDecimals = decimals;
            }
            const std::string* separator = &m_dash;
            CValue::EOrigReprHint separatorHint = CValue::orh_ASCII;
            if (v.size() >= 4) {
                separator = &v[3].GetRawString();
                separatorHint = v[3].GetOrigReprHint();
            }
            std::int32_t tail = 2;
            if (v.size() == 5) {
                v[4].CoerceToLong();
                if (v[4].GetLong() > 0) tail = v[4].GetLong();
            }
            if (tail > decimals) tail = decimals;
            const CValue::EOrigReprHint firstHint = Render(v[0], m_first);
            const CValue::EOrigReprHint secondHint = Render(v[1], m_second);
            m_out = m_first;
            m_out += *separator;
            const size_t tailBytes = static_cast<size_t>(tail);
            if (m_second.size() > tailBytes) {
                m_out.append(m_second, m_second.size() - tailBytes, tailBytes);
            } else {
                m_out += m_second;
            }
            CValue::EOrigReprHint hint = separatorHint;
            if (firstHint > hint) hint = firstHint;
            if (secondHint > hint) hint = secondHint;
            return result.SetString(m_out, hint);
        } catch (const nvldata::CValueCoerceException& e) {
            throw CannotConvert(e.what());
        } catch (const std::range_error& e) {
            throw CannotConvert(e.what());
        }
    }

private:
    CValue::EOrigReprHint Render(const CValue& price, std::string& text) {
        text = price.GetRawString();
        m_engine.RemoveExponent(text, price.GetOrigReprHint() != CValue::orh_ASCII);
        CValue::EOrigReprHint hint = CValue::orh_ASCII;
        m_engine.Apply(price, text, hint, nullptr);
        return hint;
    }

    const std::string m_dash = "-";
    std::int32_t m_cachedDecimals = -1;
    nvldata::CFormatEngine m_engine;
    nvldata::CFormatConfig m_config;
    std::string m_ruleText, m_first, m_second, m_out;
};

}  // namespace

void RegisterFormatFunctions() {
    Register<CFunctionFormat>("Format");
    Register<CFunctionImpliedPrice>("ImpliedPrice");
}

}  // namespace nvl::calcetta::impl
