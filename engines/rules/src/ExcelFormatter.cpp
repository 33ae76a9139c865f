#include "RulesKit/ExcelFormatter.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLNumeric.h>
#include <Brantel/BTLUtf8.h>
#include <PlexaroCore/FieldDef.h>

#include <strings.h>
#include <exception>

#include "FormattingWarnings.h"

namespace nvlrules {

using nvldata::CValue;

bool CFormattingFailureHandler::EnterRecord(const std::string& recordName) {
    m_stop = false;
    m_recordName = recordName;
    return true;
}

bool CFormattingFailureHandler::LeaveRecord() {
    m_recordName.clear();
    return true;
}

bool CExcelFormatter::SetExcelStyle(const std::string& style) {
    m_excelStyle = style;
    m_styleValid = false;
    if (style.empty()) return true;
    m_formatConfig.SetInputString(style, nvldata::CFormatRule::rt_Unspecified);
    if (!m_formatConfig.IsSuccess()) return false;
    m_formatEngine.SetRule(m_formatConfig.GetFormatRule());
    m_styleValid = true;
    return true;
}

bool CExcelFormatter::SetAlignment(const std::string& alignment) {
    if (strcasecmp(alignment.c_str(), "r") == 0) {
        m_alignment = align_Right;
    } else if (strcasecmp(alignment.c_str(), "c") == 0) {
        m_alignment = align_Centre;
    } else {
        m_alignment = align_Left;
    }
    return true;
}

bool CExcelFormatter::SetScalingFactor(int32_t factor) {
    m_scalingFactor = factor;
    return true;
}

bool CExcelFormatter::FormattingEnabled() const {
    return m_alignment != align_Left || m_scalingFactor != 0 || !m_excelStyle.empty();
}

// Width by the derived hint: bytes of ASCII text, display columns of anything else (attribute
// codes count as one code in the QUTEX hints). Text that is not valid UTF-8 counts its bytes.
uint64_t CExcelFormatter::Measure(const std::string& text) const {
    if (m_derivedHint == CValue::orh_ASCII) return text.size();
    const bool codes =
        m_derivedHint == CValue::orh_TraditionalChinese || m_derivedHint == CValue::orh_Japanese;
    const int columns = btl::utf8::CountUtf8Columns(text, false, codes);
    return columns < 0 ? text.size() : static_cast<uint64_t>(columns);
}

void CExcelFormatter::Cut(std::string& text, uint64_t width) const {
    if (m_derivedHint == CValue::orh_ASCII) {
        text.resize(static_cast<size_t>(width), ' ');
        return;
    }
    const bool codes =
        m_derivedHint == CValue::orh_TraditionalChinese || m_derivedHint == CValue::orh_Japanese;
    btl::utf8::Utf8ResizeColumns(text, static_cast<size_t>(width), false, codes, ' ');
}

// Moves the decimal point of a number by the scaling factor; an exponent is written out even
// at factor 0. False (text back to the raw text) when the factor is out of range or the
// number's exponent cannot be read.
bool CExcelFormatter::Scale(std::string& text) {
    m_simplified = text;
    bool shifted = false;
    try {
        shifted = m_formatEngine.ShiftDecimal(m_simplified, m_scalingFactor,
                                              m_derivedHint != CValue::orh_ASCII);
    } catch (const std::exception&) {
        shifted = false;
    }
    if (shifted) text = m_simplified;
    return shifted;
}

void CExcelFormatter::ApplyStyle(const CValue& value, std::string& text, const std::string& field,
                                 const std::string& record) {
    try {
        m_formatEngine.Apply(value, text, m_derivedHint);
    } catch (const std::exception& e) {
        if (!warnings::ShouldWrite(warnings::FormattingFailures())) return;
        if (!record.empty()) {
            btl::LogWarn("Unable to apply formatting to record [%s] field [%s] value [%s]: %s",
                         record.c_str(), field.c_str(), value.GetRawString().c_str(), e.what());
        } else {
            btl::LogWarn("Unable to apply formatting to field [%s] value [%s]: %s", field.c_str(),
                         value.GetRawString().c_str(), e.what());
        }
    }
}

bool CExcelFormatter::ExecuteFormatting(const CValue& value, std::string& text,
                                        const std::string& fieldName, uint64_t width,
                                        CFormattingFailureHandler* handler) {
    static const std::string noRecord;
    const std::string& record = handler != nullptr ? handler->GetRecordName() : noRecord;

    text = value.GetRawString();
    m_derivedHint = value.GetOrigReprHint();

    // Only plain decimal numbers are shifted: a fraction such as "1 1/2" would have its digits
    // run together ("112").
    bool numeric = false;
    if (btl::IsStringNumeric(text, false, false, false)) {
        numeric = Scale(text);
        if (!numeric) text = value.GetRawString();
    }

    if (m_styleValid) ApplyStyle(value, text, fieldName, record);

    uint64_t length = Measure(text);
    bool measuredInBytes = false;
    if (numeric && length > width) {
        m_scientific = m_simplified;
        m_formatEngine.ReapplyScientificNotation(m_scientific, width);
        if (warnings::ShouldWrite(warnings::ScientificNotation())) {
            if (!record.empty()) {
                btl::LogWarn(
                    "Overlength Formatted Numeric Field [%s] in record [%s], in field [%s] "
                    "outputting in scientific notation [%s]",
                    text.c_str(), record.c_str(), fieldName.c_str(), m_scientific.c_str());
                if (btl::GetLoggingLevel() >= btl::LOG_LEVEL_DEBUG) {
                    btl::LogDbg("Extended Data Input Layer Value[%s] simplified Value [%s]",
                                value.GetRawString().c_str(), m_simplified.c_str());
                }
            } else {
                btl::LogWarn(
                    "Overlength Formatted Numeric Field [%s] in field [%s] outputting in "
                    "scientific notation [%s]",
                    text.c_str(), fieldName.c_str(), m_scientific.c_str());
            }
        }
        if (m_scientific.size() <= width) {
            text = m_scientific;
            length = text.size();
            measuredInBytes = true;
        }
    }

    if (length > width) {
        if (warnings::ShouldWrite(warnings::OverlengthData())) {
            if (!record.empty()) {
                btl::LogWarn(
                    "Overlength data [%s] in record [%s], field [%s] truncated to %d characters",
                    text.c_str(), record.c_str(), fieldName.c_str(), static_cast<int>(width));
            } else {
                btl::LogWarn("Overlength data [%s] in field [%s] truncated to %d characters",
                             text.c_str(), fieldName.c_str(), static_cast<int>(width));
            }
        }
        if (handler != nullptr) handler->OnFieldTruncated(fieldName);
        Cut(text, width);
        length = measuredInBytes ? text.size() : Measure(text);
    }

    if (length < width && m_alignment != align_Left) {
        const uint64_t room = width - length;
        const uint64_t padding = m_alignment == align_Right ? room : room / 2;
        text.insert(0, static_cast<size_t>(padding), ' ');
    }

    return handler != nullptr ? handler->ContinueFormattingRecord() : true;
}

bool CExcelFormatter::ExecuteFormatting(const CValue& value, CValue& result,
                                        const nvldata::CFieldDef& fieldDef,
                                        CFormattingFailureHandler* handler) {
    const int32_t length = fieldDef.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Length);
    // A negative length cannot be a width; it formats as a field of no width.
    const uint64_t width = length < 0 ? 0 : static_cast<uint64_t>(length);
    if (!ExecuteFormatting(value, m_output, fieldDef.GetName(), width, handler)) return false;
    result.SetString(m_output, m_derivedHint);
    return true;
}

}  // namespace nvlrules
