// The string setters of a field: length limits, padding, UTF-8 checks, partial updates and the
// over-length reports.

#include <PlexaroCore/Field.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/LogRepeatLimiter.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLTick.h>
#include <Brantel/BTLUtf8.h>

#include <cstring>

namespace nvldata {

namespace {

// The over-length warning state of a field definition, kept in its 16-byte local data slot.
struct WarningState {
    std::uint32_t tick_ms;  // when the last hold-off began
    std::uint64_t count;    // warnings given since the last reset
};
static_assert(sizeof(WarningState) == 16, "the warning state fills its 16-byte slot");

// A replica registers no warning slot; its over-length warnings share one process-wide limit.
CLogRepeatLimiter& ReplicaOverlengthLimiter() {
    static CLogRepeatLimiter limiter("overlength field data warnings",
                                     CField::c_cOverlengthWarningLimit,
                                     CField::c_dwOverlengthWarningHoldoffms / 1000);
    return limiter;
}

bool UsesAttributeCodes(CValue::EOrigReprHint hint) {
    return hint == CValue::orh_TraditionalChinese || hint == CValue::orh_Japanese;
}

// The field definition's length, or -1 when it has none (null or negative).
std::int64_t LengthOf(const CFieldDef& fieldDef) {
    const CFieldDef::PropertySet& props = fieldDef.Properties();
    if (props.IsPropertyNull(CFieldDef::prop_Length)) return -1;
    const std::int32_t length = props.GetPropertyLong(CFieldDef::prop_Length);
    return length < 0 ? -1 : length;
}

// Brings a text to exactly `length` bytes (ASCII) or display columns.
void FitText(std::string& text, std::uint64_t length, CValue::EOrigReprHint hint) {
    if (hint == CValue::orh_ASCII) {
        text.resize(static_cast<std::size_t>(length), ' ');
    } else {
        btl::utf8::Utf8ResizeColumns(text, static_cast<std::size_t>(length), false,
                                     UsesAttributeCodes(hint), ' ');
    }
}

}  // namespace

bool CField::IsOverlengthWarningDue(const CFieldDef& fieldDef) const {
    const CData& data = m_record.GetData();
    const std::uint64_t slot = data.GetFieldWarningDetailsFieldDefLocalDataId();
    if (slot == static_cast<std::uint64_t>(-1)) return true;  // the replica's limiter decides
    const unsigned char* bytes =
        static_cast<const nvlcmn::CLocalData&>(fieldDef.LocalData()).GetCustom(slot);
    if (bytes == nullptr) return true;
    WarningState state;
    std::memcpy(&state, bytes, sizeof state);
    return !(state.count >= c_cOverlengthWarningLimit &&
             btl::TickDiff(data.GetTickCount(), state.tick_ms) <= c_dwOverlengthWarningHoldoffms);
}

void CField::OverlengthWarningReported(const CFieldDef& fieldDef) {
    const CData& data = m_record.GetData();
    const std::uint64_t slot = data.GetFieldWarningDetailsFieldDefLocalDataId();
    if (slot == static_cast<std::uint64_t>(-1)) return;
    unsigned char* bytes = fieldDef.LocalData().GetCustom(slot);
    WarningState state;
    std::memcpy(&state, bytes, sizeof state);
    if (state.count >= c_cOverlengthWarningLimit) state.count = 0;
    ++state.count;
    if (state.count == c_cOverlengthWarningLimit) {
        state.tick_ms = data.GetTickCount();
        btl::LogWarn(
            "No further overlength field data warnings will be given for record set [%s] field "
            "[%s] for %d seconds. Warnings are suppressed in order to reduce the impact of data "
            "truncation on handler performance.",
            fieldDef.GetParent().GetName().c_str(), fieldDef.GetName().c_str(),
            static_cast<int>(c_dwOverlengthWarningHoldoffms / 1000));
    }
    std::memcpy(bytes, &state, sizeof state);
}

// Reports a cut or ignored update: to the NAK sink every time, to the log when the field
// definition's warning rate allows.
void CField::ReportOverlength(const CFieldDef& fieldDef, bool warningWanted,
                              const std::string& message, const char* logFormat) {
    NotifyNAK(message);
    bool due = warningWanted && IsOverlengthWarningDue(fieldDef);
    if (due && m_record.GetData().GetFieldWarningDetailsFieldDefLocalDataId() ==
                   static_cast<std::uint64_t>(-1))
        due = ReplicaOverlengthLimiter().ShouldLog();
    if (!due) return;
    btl::LogWarn(logFormat, fieldDef.GetParent().GetName().c_str(), message.c_str());
    OverlengthWarningReported(fieldDef);
}

const CValue& CField::SetValueString(std::uint64_t layer, const std::string& text,
                                     CValue::EOrigReprHint hint, bool suppressWarning) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    const CFieldDef& fieldDef = GetFieldDef();
    if (IsResync() && value.GetType() == CValue::type_String && value.GetString(fieldDef) == text)
        return value;

    const std::int64_t length = LengthOf(fieldDef);
    if (length < 0) {
        value.SetString(text, hint);
        return Updated(layer);
    }
    std::int64_t width = 0;
    if (hint == CValue::orh_ASCII) {
        width = static_cast<std::int64_t>(text.size());
    } else {
        width = btl::utf8::CountUtf8Columns(text, false, UsesAttributeCodes(hint), 0);
    }
    if (width < 0) {
        // Refused: the contributor hears of it, the log at most as the limiter allows.
        if (InvalidUtf8Limiter().ShouldLog())
            btl::LogErr("Field %s of record %s contains invalid UTF-8", fieldDef.GetName().c_str(),
                        m_record.GetName().c_str());
        std::string message;
        btl::FormatString(message,
                          "Record [%s], field [%s] populated with invalid UTF-8. This has been "
                          "ignored.",
                          m_record.GetName().c_str(), fieldDef.GetName().c_str());
        NotifyNAK(message);
        return value;
    }
    if (length < width) {
        std::string cut = text;
        if (hint == CValue::orh_ASCII) {
            cut.resize(static_cast<std::size_t>(length));
        } else {
            FitText(cut, static_cast<std::uint64_t>(length), hint);
        }
        const bool haveSink = m_record.GetData().GetXactInfo().GetNAKSink() != nullptr;
        if (haveSink || (!suppressWarning && IsOverlengthWarningDue(fieldDef))) {
            std::string message;
            btl::FormatString(message,
                              "Record [%s], field [%s] populated with overlength value [%s]. This "
                              "has been truncated to [%s].",
                              m_record.GetName().c_str(), fieldDef.GetName().c_str(), text.c_str(),
                              cut.c_str());
            ReportOverlength(fieldDef, !suppressWarning, message,
                             "Overlength update in record set [%s]: %s");
        }
        value.SetString(cut, hint);
        return Updated(layer);
    }
    const CFieldDef::PropertySet& props = fieldDef.Properties();
    if (length > width && !props.IsPropertyNull(CFieldDef::prop_PadToLength) &&
        props.GetPropertyBool(CFieldDef::prop_PadToLength)) {
        std::string padded = text;
        FitText(padded, static_cast<std::uint64_t>(length), hint);
        value.SetString(padded, hint);
    } else {
        value.SetString(text, hint);
    }
    return Updated(layer);
}

const CValue& CField::SetValueASCIIString(std::uint64_t layer, const std::string& text) {
    std::string ascii = text;
    btl::MakeStringASCII(ascii, ' ');
    return SetValueString(layer, ascii, CValue::orh_ASCII, false);
}

const CValue& CField::SetValuePartial(std::uint64_t layer, const std::string& text,
                                      std::uint64_t offset, std::int64_t timestamp,
                                      CValue::EOrigReprHint hint) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    const bool wasString = value.GetType() == CValue::type_String;
    const CFieldDef& fieldDef = GetFieldDef();
    const std::int64_t length = LengthOf(fieldDef);
    const bool haveSink = m_record.GetData().GetXactInfo().GetNAKSink() != nullptr;

    if (length >= 0 && offset >= static_cast<std::uint64_t>(length)) {
        if (haveSink || IsOverlengthWarningDue(fieldDef)) {
            std::string message;
            btl::FormatString(message,
                              "Record [%s], field [%s] received partial update [%s] at illegal "
                              "offset [%zu]. This has been ignored.",
                              m_record.GetName().c_str(), fieldDef.GetName().c_str(), text.c_str(),
                              static_cast<std::size_t>(offset));
            ReportOverlength(fieldDef, true, message,
                             "Invalid partial update in record set [%s]: %s");
        }
        return value;
    }

    std::uint64_t columns = 0;
    std::uint64_t bytes = 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(length);
    const std::uint64_t* limitPtr = length >= 0 ? &limit : nullptr;
    bool changed = true;
    if (IsResync()) {
        const std::string before = value.GetRawString();
        value.SetPartial(text, offset, timestamp, hint, limitPtr, &columns, &bytes);
        changed = value.GetRawString() != before;
    } else {
        value.SetPartial(text, offset, timestamp, hint, limitPtr, &columns, &bytes);
    }

    if (limitPtr != nullptr && bytes < text.size() &&
        (haveSink || IsOverlengthWarningDue(fieldDef))) {
        std::string message;
        btl::FormatString(message,
                          "Record [%s], field [%s] received overlength partial update [%s] at "
                          "offset [%zu]. This has been truncated to [%s].",
                          m_record.GetName().c_str(), fieldDef.GetName().c_str(), text.c_str(),
                          static_cast<std::size_t>(offset),
                          text.substr(0, static_cast<std::size_t>(bytes)).c_str());
        ReportOverlength(fieldDef, true, message, "Overlength update in record set [%s]: %s");
    }

    if (!wasString) return Updated(layer);
    if (changed)
        m_record.GetRootChangeNotifier().OnUpdatePartial(*this, layer, offset, offset + columns);
    return value;
}

const CValue& CField::SetValueQUTEXPartial(std::uint64_t layer, const std::string& qutex,
                                           std::uint64_t offset, std::int64_t timestamp) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    const bool wasString = value.GetType() == CValue::type_String;
    std::uint64_t bytes = 0;
    bool changed = true;
    if (IsResync()) {
        const std::string before = value.GetRawQUTEXString();
        value.SetPartialQUTEX(qutex, offset, timestamp, &bytes);
        changed = value.GetRawQUTEXString() != before;
    } else {
        value.SetPartialQUTEX(qutex, offset, timestamp, &bytes);
    }
    if (!wasString) return Updated(layer);
    if (changed)
        m_record.GetRootChangeNotifier().OnUpdatePartial(*this, layer, offset, offset + bytes);
    return value;
}

}  // namespace nvldata
