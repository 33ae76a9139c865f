#pragma once

// nvlrules::CExcelFormatter: turns a field value into the text an output handler sends, by the
// field's output formatting settings: a spreadsheet-style number or date format, a scaling by a
// power of ten, the field's width (numbers that do not fit fall back to scientific notation,
// anything else is cut) and an alignment within that width.
//
// The caller keeps one formatter per formatted field and calls ExecuteFormatting only when
// FormattingEnabled. Warnings about failed formats, scientific notation and cut values are
// written at warning level, at most 50 in a row per kind before a pause of 5 or 10 minutes
// (process-wide counters). Formatting never throws for a bad value; it is used from the
// handler's thread.

#include <PlexaroCore/FormatConfig.h>
#include <PlexaroCore/FormatEngine.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <string>

namespace nvldata {
class CFieldDef;
}

namespace nvlrules {

// The caller's companion for the fields of one record: it names the record in warnings, hears
// about cut values, and can ask the caller to stop formatting the record.
class CFormattingFailureHandler {
public:
    CFormattingFailureHandler() = default;
    CFormattingFailureHandler(const CFormattingFailureHandler&) = default;
    CFormattingFailureHandler& operator=(const CFormattingFailureHandler&) = default;
    virtual ~CFormattingFailureHandler() = default;

    // True unless the stop flag is set.
    virtual bool ContinueFormattingRecord() { return !m_stop; }
    // Clears the stop flag and names the record; true.
    virtual bool EnterRecord(const std::string& recordName);
    // A value of the field has been cut to the field's width. The result is not used.
    virtual bool OnFieldTruncated(const std::string& fieldName) = 0;
    // Forgets the record's name; true.
    virtual bool LeaveRecord();

    const std::string& GetRecordName() const { return m_recordName; }

protected:
    void SetStopFlag(bool stop) { m_stop = stop; }

private:
    std::string m_recordName;
    bool m_stop = false;
};

class CExcelFormatter {
public:
    enum EAlignment : int32_t { align_Left = 0, align_Centre = 1, align_Right = 2 };

    CExcelFormatter() = default;
    CExcelFormatter(const CExcelFormatter&) = default;
    CExcelFormatter& operator=(const CExcelFormatter&) = default;
    virtual ~CExcelFormatter() = default;

    // Stores and parses the style. Empty: no style, true. A style that does not parse is kept
    // (FormattingEnabled stays true) but not applied; false.
    bool SetExcelStyle(const std::string& style);
    const std::string& GetExcelStyle() const { return m_excelStyle; }
    // "r", "l" or "c" in any case; any other text means left. Always true.
    bool SetAlignment(const std::string& alignment);
    EAlignment GetAlignment() const { return m_alignment; }
    // Power of ten by which numbers are multiplied (negative: divided); 0 none. Always true.
    bool SetScalingFactor(int32_t factor);
    int32_t GetScalingFactor() const { return m_scalingFactor; }
    bool IsStyleValid() const { return m_styleValid; }
    // The representation of the last formatted text (16 ASCII, 32/48 QUTEX, 64 Unicode).
    nvldata::CValue::EOrigReprHint GetDerivedHint() const { return m_derivedHint; }
    // True when any setting asks for formatting: an alignment other than left, a scaling
    // factor, or a style (even one that failed to parse).
    bool FormattingEnabled() const;

    // Formats `value` into `text`, at most `width` wide (bytes for ASCII text, display
    // columns otherwise). `handler` may be null (no record name, no truncation notice).
    // Returns the handler's ContinueFormattingRecord (true without a handler).
    bool ExecuteFormatting(const nvldata::CValue& value, std::string& text,
                           const std::string& fieldName, uint64_t width,
                           CFormattingFailureHandler* handler);
    // The same with the width from the field definition's length (property 0) and its name;
    // stores the text into `result` as a string with the derived hint when formatting may go
    // on, and leaves `result` alone otherwise. Throws the property exceptions when the length
    // is missing, null or not an integer.
    bool ExecuteFormatting(const nvldata::CValue& value, nvldata::CValue& result,
                           const nvldata::CFieldDef& fieldDef, CFormattingFailureHandler* handler);

private:
    bool Scale(std::string& text);
    void ApplyStyle(const nvldata::CValue& value, std::string& text, const std::string& field,
                    const std::string& record);
    uint64_t Measure(const std::string& text) const;
    void Cut(std::string& text, uint64_t width) const;

    std::string m_excelStyle;
    EAlignment m_alignment = align_Left;
    int32_t m_scalingFactor = 0;
    bool m_styleValid = false;
    nvldata::CFormatConfig m_formatConfig;
    nvldata::CFormatEngine m_formatEngine;
    nvldata::CValue::EOrigReprHint m_derivedHint = nvldata::CValue::orh_ASCII;
    // Scratch texts reused from call to call.
    std::string m_simplified;
    std::string m_scientific;
    std::string m_output;
};

}  // namespace nvlrules
