#include <PlexaroCore/Field.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroCore/ValueCalendar.h>

#include <Brantel/BTLStringUtils.h>

#include <cmath>
#include <cstring>

namespace nvldata {

CField::CField(CRecord& record, std::uint64_t fid, std::uint32_t layerCount)
    : m_fid(fid), m_record(record), m_values(new CValue[layerCount]), m_layerCount(layerCount) {
    for (std::uint32_t layer = 0; layer < layerCount; ++layer) m_values[layer].SetUnpopulated();
}

CField::~CField() = default;

const CFieldDef& CField::GetFieldDef() const {
    return m_record.GetParent().GetFieldDef(m_fid);
}

void CField::ThrowInvalidLayer(std::uint64_t layer) const {
    const CRecordSet& recordSet = m_record.GetParent();
    std::string detail;
    btl::FormatString(detail,
                      "Layer %d (of %d) requested from handler [%s], record set [%s], record [%s], "
                      "field [%s]",
                      static_cast<int>(layer), static_cast<int>(m_layerCount),
                      recordSet.GetParent().GetName().c_str(), recordSet.GetName().c_str(),
                      m_record.GetName().c_str(), GetFieldDef().GetName().c_str());
    throw CInvalidLayerException(detail);
}

bool CField::IsResync() const {
    return m_record.GetData().GetXactInfo().GetType() == CDataXactInfo::type_DataResync;
}

const CValue& CField::Updated(std::uint64_t layer) {
    m_record.GetRootChangeNotifier().OnUpdate(*this, layer);
    return m_values[layer];
}

void CField::NotifyNAK(const std::string& text) {
    INAKNotification* sink = m_record.GetData().GetXactInfo().GetNAKSink();
    if (sink != nullptr) sink->NotifyNAK(m_record, static_cast<std::int32_t>(m_fid), 0, text);
}

const CValue& CField::GetValue(std::uint64_t layer) const {
    CheckLayer(layer);
    return m_values[layer];
}

const std::string& CField::GetValueString(std::uint64_t layer) const {
    return GetValue(layer).GetString(GetFieldDef());
}

const std::string& CField::GetFlattenedValueString(std::string& out, std::uint64_t layer) const {
    return GetValue(layer).GetFlattenedString(GetFieldDef(), out);
}

// Post users ------------------------------------------------------------------------------------

bool CField::IsPostUserTracked(std::uint64_t layer) const {
    return GetValue(layer).IsPostUserTracked();
}

const CPostUser& CField::GetPostUser(std::uint64_t layer) const {
    return GetValue(layer).GetPostUser();
}

void CField::ResetPostUser(std::uint64_t layer, bool remove) {
    CheckLayer(layer);
    m_values[layer].ResetPostUser(remove);
}

void CField::SetPostUser(std::uint64_t layer, const CPostUser& postUser) {
    CheckLayer(layer);
    m_values[layer].SetPostUser(postUser);
}

void CField::SetPostUser(std::uint64_t layer, std::uint32_t address, std::uint32_t id) {
    CheckLayer(layer);
    m_values[layer].SetPostUser(address, id);
}

// Whole-value setters ---------------------------------------------------------------------------

const CValue& CField::SetValueNull(std::uint64_t layer) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.IsNull()) return value;
    value.SetNull();
    return Updated(layer);
}

const CValue& CField::SetValueQUTEXString(std::uint64_t layer, const std::string& qutex) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_String && value.GetRawQUTEXString() == qutex)
        return value;
    value.SetQUTEXString(qutex);
    return Updated(layer);
}

const CValue& CField::SetValueDecimal(std::uint64_t layer, const CDecimal& decimal) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Decimal && value.GetDecimal() == decimal)
        return value;
    value.SetDecimal(decimal);
    return Updated(layer);
}

const CValue& CField::SetValueDouble(std::uint64_t layer, double number) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Double && !std::isnan(number) &&
        !std::isnan(value.GetDouble()) && value.GetDouble() == number)
        return value;
    try {
        value.SetDouble(number);
    } catch (...) {
        // A NaN or an infinity is stored before the value throws: listeners learn of it all
        // the same, so that they stay in step with the model.
        Updated(layer);
        throw;
    }
    return Updated(layer);
}

const CValue& CField::SetValueDateTime(std::uint64_t layer, const CValue::DateTime& dateTime) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_DateTime &&
        value.GetDateTime().utc_time() == dateTime.utc_time())
        return value;
    value.SetDateTime(dateTime);
    return Updated(layer);
}

const CValue& CField::SetValueDate(std::uint64_t layer, const CValue::Date& date) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Date && value.GetDate() == date) return value;
    value.SetDate(date);
    return Updated(layer);
}

const CValue& CField::SetValueTime(std::uint64_t layer, const CValue::Time& time) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Time && value.GetTime() == time) return value;
    value.SetTime(time);
    return Updated(layer);
}

const CValue& CField::SetValueBool(std::uint64_t layer, bool flag) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Bool && value.GetBool() == flag) return value;
    value.SetBool(flag);
    return Updated(layer);
}

const CValue& CField::SetValueLong(std::uint64_t layer, std::int32_t number) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Long && value.GetLong() == number)
        return value;
    value.SetLong(number);
    return Updated(layer);
}

const CValue& CField::SetValue(std::uint64_t layer, const CValue& other) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.QuickCompareEqual(other, nullptr, nullptr)) return value;
    const bool bothUnpopulated =
        value.GetType() == CValue::type_Unpopulated && other.GetType() == CValue::type_Unpopulated;
    value = other;
    if (bothUnpopulated) return value;
    return Updated(layer);
}

const CValue& CField::SetValueBytes(std::uint64_t layer, const void* bytes, std::uint64_t length) {
    CheckLayer(layer);
    CValue& value = m_values[layer];
    if (IsResync() && value.GetType() == CValue::type_Bytes && value.GetBytesLength() == length &&
        (length == 0 || std::memcmp(value.GetBytes(), bytes, length) == 0))
        return value;
    value.SetBytes(bytes, length);
    return Updated(layer);
}

const CValue& CField::Touch(std::uint64_t layer) {
    CheckLayer(layer);
    if (IsResync()) return m_values[layer];
    m_values[layer].TouchTimestamp();
    return Updated(layer);
}

void CField::SetHistory(nvlcmn::ILocalData* history) {
    if (history != m_history.get()) m_history.reset(history);
}

}  // namespace nvldata
