// The public classes: the parser, the stored expression and the sample field lookup.

#include <Calcetta/Calcetta.h>

#include "FunctionTable.h"
#include "Grammar.h"

#include <Brantel/BTLTimeZone.h>

namespace nvl::calcetta {

using nvldata::CValue;

CParser::CParser() : m_impl(std::make_shared<impl::CParserImpl>()) {}
CParser::CParser(const CParser& other) = default;
CParser& CParser::operator=(const CParser& other) = default;
CParser::~CParser() = default;

bool CParser::Parse(const std::string& text, size_t& errorPosition,
                    std::shared_ptr<CStoredExpression>& result, EErrorClue& clue) {
    clue = eSyntaxError;
    result = std::make_shared<CStoredExpression>();
    impl::EnsureFunctionTable();
    return m_impl->Parse(text, errorPosition, *result->m_impl, clue);
}

void CParser::ReleaseFunctionTable() {
    impl::ReleaseFunctions();
    btl::ReleaseTimeZoneDB();
}

CStoredExpression::CStoredExpression() : m_impl(std::make_shared<impl::CStoredExpressionImpl>()) {}
CStoredExpression::CStoredExpression(const CStoredExpression& other) = default;
CStoredExpression& CStoredExpression::operator=(const CStoredExpression& other) = default;
CStoredExpression::~CStoredExpression() = default;

CValue& CStoredExpression::Evaluate(CValue& result, IFieldLookup& lookup) {
    if (m_impl->nodes.size() != 1) throw CalcettaException();
    return m_impl->nodes.front()->Evaluate(result, lookup);
}

const std::set<std::string>& CStoredExpression::GetDependentFields() const {
    return m_impl->dependentFields;
}

namespace {

// Bytes of the sample texts: two Han characters (traditional Chinese, Japanese) and U+00A9.
const char c_textC[] = "\xE4\xB8\xAD\xE5\x9C\x8B";
const char c_textJ[] = "\xE6\x97\xA5\xE6\x9C\xAC";
const char c_textU[] = "\xC2\xA9";

}  // namespace

CValue& CUnitTests::FieldLookup::GetValue(CValue& result, const std::string& fieldName) const {
    if (fieldName == "BID") return result.SetDouble(1.72);
    if (fieldName == "ASK") return result.SetDouble(1.8);
    if (fieldName == "NAME") return result.SetString("Acme Inc", CValue::orh_ASCII);
    if (fieldName == "VOL") return result.SetLong(400205);
    if (fieldName == "TEXT_C") return result.SetString(c_textC, CValue::orh_TraditionalChinese);
    if (fieldName == "TEXT_J") return result.SetString(c_textJ, CValue::orh_Japanese);
    if (fieldName == "TEXT_U") return result.SetString(c_textU, CValue::orh_Unicode);
    result.SetNull();
    throw FieldNotFound(fieldName);
}

CValue& CUnitTests::FieldLookup::GetPreviousValue(CValue& result, size_t historyIndex,
                                                  const std::string& fieldName) const {
    static constexpr double c_bid[] = {1.70, 1.68, 1.66, 1.64};
    static constexpr double c_ask[] = {1.78, 1.76, 1.74, 1.72};
    static constexpr std::int32_t c_vol[] = {399205, 398205, 397205, 396205};
    const bool known = fieldName == "BID" || fieldName == "ASK" || fieldName == "VOL";
    if (known && historyIndex < 4) {
        if (fieldName == "BID") return result.SetDouble(c_bid[historyIndex]);
        if (fieldName == "ASK") return result.SetDouble(c_ask[historyIndex]);
        return result.SetLong(c_vol[historyIndex]);
    }
    result.SetNull();
    if (known || fieldName == "NAME" || fieldName == "TEXT_C" || fieldName == "TEXT_J" ||
        fieldName == "TEXT_U") {
        throw OutOfRange();
    }
    throw FieldNotFound(fieldName);
}

}  // namespace nvl::calcetta
