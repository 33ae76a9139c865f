#pragma once

// nvldata::CField: one field of a record: one value per data layer. Made only by its record.
//
// Every change goes through the setters, which
//   1. check the layer (CInvalidLayerException beyond the field's layer count);
//   2. in a resync transaction (type_DataResync), return at once when the value already equals
//      the new one;
//   3. store the value;
//   4. announce OnUpdate (or OnUpdatePartial) on the root notifier.
// String setters apply the field definition's prop_Length (in display columns; bytes for the
// ASCII hint) and prop_PadToLength: an over-length text is cut and stored, a partial update at
// or beyond the length is ignored, and a text that is not valid UTF-8 is refused when a length
// applies. Each cut, ignored or refused update is reported to the current transaction's NAK
// sink (every time) and logged as a warning or error (rate-limited per field definition, or
// per process for invalid UTF-8).
//
// Every setter returns the layer's value. The hot path (numeric setters) allocates nothing.

#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvldata {

class CRecord;
class CFieldDef;

class CField {
public:
    static constexpr std::uint64_t c_cOverlengthWarningLimit = 10;
    static constexpr std::uint32_t c_dwOverlengthWarningHoldoffms = 60000;

    CField(const CField&) = delete;
    CField& operator=(const CField&) = delete;
    virtual ~CField();

    std::uint64_t GetFID() const { return m_fid; }
    CRecord& GetRecord() { return m_record; }
    const CRecord& GetRecord() const { return m_record; }
    std::uint32_t GetLayerCount() const { return m_layerCount; }
    // The definition of this field in its record set.
    const CFieldDef& GetFieldDef() const;

    const CValue& GetValue(std::uint64_t layer) const;
    // The field text: the raw text fitted to the field definition's length.
    const std::string& GetValueString(std::uint64_t layer) const;
    // The field text flattened to one byte per display column (in `out` when it had to be).
    const std::string& GetFlattenedValueString(std::string& out, std::uint64_t layer) const;

    // Post user of a layer's value; nothing is announced.
    bool IsPostUserTracked(std::uint64_t layer) const;
    const CPostUser& GetPostUser(std::uint64_t layer) const;
    void ResetPostUser(std::uint64_t layer, bool remove);
    void SetPostUser(std::uint64_t layer, const CPostUser& postUser);
    void SetPostUser(std::uint64_t layer, std::uint32_t address, std::uint32_t id);

    const CValue& SetValueNull(std::uint64_t layer);
    const CValue& SetValueString(std::uint64_t layer, const std::string& text,
                                 CValue::EOrigReprHint hint, bool suppressWarning = false);
    // Non-ASCII bytes become blanks; stored with the ASCII hint.
    const CValue& SetValueASCIIString(std::uint64_t layer, const std::string& text);
    const CValue& SetValueQUTEXString(std::uint64_t layer, const std::string& qutex);
    // Writes the text at the column offset; timestamp 0 means now.
    const CValue& SetValuePartial(std::uint64_t layer, const std::string& text,
                                  std::uint64_t offset, std::int64_t timestamp,
                                  CValue::EOrigReprHint hint);
    const CValue& SetValueQUTEXPartial(std::uint64_t layer, const std::string& qutex,
                                       std::uint64_t offset, std::int64_t timestamp);
    const CValue& SetValueDecimal(std::uint64_t layer, const CDecimal& value);
    const CValue& SetValueDouble(std::uint64_t layer, double value);
    const CValue& SetValueDateTime(std::uint64_t layer, const CValue::DateTime& value);
    const CValue& SetValueDate(std::uint64_t layer, const CValue::Date& value);
    const CValue& SetValueTime(std::uint64_t layer, const CValue::Time& value);
    const CValue& SetValueBool(std::uint64_t layer, bool value);
    const CValue& SetValueLong(std::uint64_t layer, std::int32_t value);
    const CValue& SetValue(std::uint64_t layer, const CValue& value);
    const CValue& SetValueBytes(std::uint64_t layer, const void* bytes, std::uint64_t length);
    // Stamps the value now (nothing at all in a resync transaction).
    const CValue& Touch(std::uint64_t layer);

    // The same on layer 0.
    const CValue& SetValueNull() { return SetValueNull(0); }
    const CValue& SetValueString(const std::string& text, CValue::EOrigReprHint hint,
                                 bool suppressWarning = false) {
        return SetValueString(0, text, hint, suppressWarning);
    }
    const CValue& SetValueASCIIString(const std::string& text) {
        return SetValueASCIIString(0, text);
    }
    const CValue& SetValueQUTEXString(const std::string& qutex) {
        return SetValueQUTEXString(0, qutex);
    }
    const CValue& SetValuePartial(const std::string& text, std::uint64_t offset,
                                  CValue::EOrigReprHint hint) {
        return SetValuePartial(0, text, offset, 0, hint);
    }
    const CValue& SetValueQUTEXPartial(const std::string& qutex, std::uint64_t offset) {
        return SetValueQUTEXPartial(0, qutex, offset, 0);
    }
    const CValue& SetValueDecimal(const CDecimal& value) { return SetValueDecimal(0, value); }
    const CValue& SetValueDouble(double value) { return SetValueDouble(0, value); }
    const CValue& SetValueDateTime(const CValue::DateTime& value) {
        return SetValueDateTime(0, value);
    }
    const CValue& SetValueDate(const CValue::Date& value) { return SetValueDate(0, value); }
    const CValue& SetValueTime(const CValue::Time& value) { return SetValueTime(0, value); }
    const CValue& SetValueBool(bool value) { return SetValueBool(0, value); }
    const CValue& SetValueLong(std::int32_t value) { return SetValueLong(0, value); }
    const CValue& SetValue(const CValue& value) { return SetValue(0, value); }
    const CValue& Touch() { return Touch(0); }

    // The field owns its history object; setting another deletes the previous one.
    void SetHistory(nvlcmn::ILocalData* history);
    nvlcmn::ILocalData* GetHistory() const { return m_history.get(); }

private:
    friend class CRecord;

    CField(CRecord& record, std::uint64_t fid, std::uint32_t layerCount);

    void CheckLayer(std::uint64_t layer) const {
        if (layer >= m_layerCount) ThrowInvalidLayer(layer);
    }
    [[noreturn]] void ThrowInvalidLayer(std::uint64_t layer) const;
    // Whether the current transaction skips values that did not change.
    bool IsResync() const;
    // Announces a whole-value update of the layer.
    const CValue& Updated(std::uint64_t layer);
    bool IsOverlengthWarningDue(const CFieldDef& fieldDef) const;
    void OverlengthWarningReported(const CFieldDef& fieldDef);
    // Gives the text to the transaction's NAK sink, if any.
    void NotifyNAK(const std::string& text);
    // NAKs a cut or ignored update and, when wanted and due, logs it by `logFormat` (record
    // set name, message).
    void ReportOverlength(const CFieldDef& fieldDef, bool warningWanted, const std::string& message,
                          const char* logFormat);
    void UpdateFID_(std::uint64_t fid) { m_fid = fid; }

    std::uint64_t m_fid;
    CRecord& m_record;
    std::unique_ptr<CValue[]> m_values;
    std::uint32_t m_layerCount;
    std::unique_ptr<nvlcmn::ILocalData> m_history;
};

}  // namespace nvldata
