// CValue: lifecycle, kinds, setters, getters and the post user.

#include <PlexaroCore/Value.h>

#include <PlexaroCore/CalcettaExceptions.h>
#include <PlexaroCore/ValueExceptions.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "values/ValuePayload.h"

namespace nvldata {

std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// --- kinds and payload ----------------------------------------------------------------------

void CValue::ReleasePayload() {
    switch (m_eType) {
        case type_DateTime:
            Payload<DateTime>().~DateTime();
            break;
        case type_Bytes:
            Payload<ByteStore>().~ByteStore();
            break;
        default:
            break;  // the other payloads are trivially destructible
    }
}

void CValue::ChangeKind(EType type) {
    if (type == m_eType) return;
    ReleasePayload();
    m_eType = type;
    switch (type) {
        case type_Bool:
            new (m_payload) bool(false);
            break;
        case type_Long:
            new (m_payload) std::int32_t(0);
            break;
        case type_Decimal:
            new (m_payload) CDecimal();
            break;
        case type_Double:
            new (m_payload) double(0.0);
            break;
        case type_DateTime:
            new (m_payload) DateTime(boost::date_time::not_a_date_time);
            break;
        case type_Date:
            new (m_payload) Date(boost::date_time::not_a_date_time);
            break;
        case type_Time:
            new (m_payload) Time(0, 0, 0);
            break;
        case type_Bytes:
            new (m_payload) ByteStore();
            break;
        default:
            break;  // null, string and unpopulated have no payload
    }
    m_bTextCurrent = type == type_String;
}

void CValue::BecomeKind(EType type) {
    ChangeKind(type);
    m_bTextCurrent = type == type_String;
}

void CValue::CopyPayload(const CValue& other) {
    ChangeKind(other.m_eType);
    switch (other.m_eType) {
        case type_Bool:
            Payload<bool>() = other.Payload<bool>();
            break;
        case type_Long:
            Payload<std::int32_t>() = other.Payload<std::int32_t>();
            break;
        case type_Decimal:
            Payload<CDecimal>() = other.Payload<CDecimal>();
            break;
        case type_Double:
            Payload<double>() = other.Payload<double>();
            break;
        case type_DateTime:
            Payload<DateTime>() = other.Payload<DateTime>();
            break;
        case type_Date:
            Payload<Date>() = other.Payload<Date>();
            break;
        case type_Time:
            Payload<Time>() = other.Payload<Time>();
            break;
        case type_Bytes:
            Payload<ByteStore>() = other.Payload<ByteStore>();
            break;
        default:
            break;
    }
}

void CValue::MovePayload(CValue& other) noexcept {
    ChangeKind(other.m_eType);
    switch (other.m_eType) {
        case type_DateTime:
            Payload<DateTime>() = std::move(other.Payload<DateTime>());
            break;
        case type_Bytes:
            Payload<ByteStore>().swap(other.Payload<ByteStore>());
            break;
        default:
            std::memcpy(m_payload, other.m_payload, c_payloadBytes);
            break;
    }
}

CValue::ByteStore* CValue::GetByteStorePtr() {
    return &Payload<ByteStore>();
}
CValue::Date* CValue::GetRawDatePtr() {
    return &Payload<Date>();
}
CValue::DateTime* CValue::GetRawDateTimePtr() {
    return &Payload<DateTime>();
}
CDecimal* CValue::GetRawDecimalPtr() {
    return &Payload<CDecimal>();
}
CValue::Time* CValue::GetRawTimePtr() {
    return &Payload<Time>();
}

// --- construction ---------------------------------------------------------------------------

CValue::CValue() : m_timestamp(NowSeconds()) {
    m_text.Clear();
}

CValue::CValue(const std::string& text, EOrigReprHint hint) : CValue() {
    SetString(text, hint);
}
CValue::CValue(bool value) : CValue() {
    SetBool(value);
}
CValue::CValue(std::int32_t value) : CValue() {
    SetLong(value);
}
CValue::CValue(double value) : CValue() {
    SetDouble(value);
}
CValue::CValue(const CDecimal& value) : CValue() {
    SetDecimal(value);
}
CValue::CValue(const Date& value) : CValue() {
    SetDate(value);
}
CValue::CValue(const Time& value) : CValue() {
    SetTime(value);
}
CValue::CValue(const DateTime& value) : CValue() {
    SetDateTime(value);
}

CValue::CValue(const CValue& other) : CValue() {
    SetValue(other, false);
}

CValue::CValue(CValue&& other) noexcept
    : m_bTextCurrent(other.m_bTextCurrent),
      m_text(std::move(other.m_text)),
      m_timestamp(other.m_eType == type_Unpopulated ? NowSeconds() : other.m_timestamp),
      m_pPostUser(std::move(other.m_pPostUser)) {
    MovePayload(other);
    m_bTextCurrent = other.m_bTextCurrent;
}

CValue& CValue::operator=(const CValue& other) {
    return SetValue(other, false);
}

CValue& CValue::operator=(CValue&& other) noexcept {
    if (this == &other) return *this;
    MovePayload(other);
    m_text = std::move(other.m_text);
    m_bTextCurrent = other.m_bTextCurrent;
    if (other.m_eType != type_Unpopulated) m_timestamp = other.m_timestamp;
    m_pPostUser = std::move(other.m_pPostUser);
    return *this;
}

CValue::~CValue() {
    ReleasePayload();
}

// --- queries --------------------------------------------------------------------------------

CValue::EOrigReprHint CValue::GetOrigReprHint() const {
    if (m_eType != type_String) return orh_ASCII;
    if (m_text.GetEncoding() == CValueText::enc_Underived) m_text.GetText();
    switch (m_text.GetEncoding()) {
        case CValueText::enc_QUTEXChinese:
            return orh_TraditionalChinese;
        case CValueText::enc_QUTEXOther:
        case CValueText::enc_QUTEXJapanese:
            return orh_Japanese;
        case CValueText::enc_UTF8:
            return orh_Unicode;
        default:
            return orh_ASCII;
    }
}

void CValue::TouchTimestamp() {
    m_timestamp = NowSeconds();
}

// --- setters --------------------------------------------------------------------------------

CValue& CValue::SetNull() {
    ChangeKind(type_Null);
    m_text.Clear();
    m_bTextCurrent = true;
    m_timestamp = NowSeconds();
    return *this;
}

void CValue::SetUnpopulated() {
    ChangeKind(type_Unpopulated);
    m_text.Clear();
    m_bTextCurrent = true;
}

CValue& CValue::SetString(const std::string& text, EOrigReprHint hint) {
    ChangeKind(type_String);
    m_text.SetText(text, EncodingOfHint(hint));
    m_bTextCurrent = true;
    m_timestamp = NowSeconds();
    return *this;
}

CValue& CValue::SetQUTEXString(const std::string& qutex) {
    ChangeKind(type_String);
    m_text.SetQUTEX(qutex);
    m_bTextCurrent = true;
    m_timestamp = NowSeconds();
    return *this;
}

// Setters of the non-text kinds: the payload, a stale text and a fresh timestamp.
#define NVLDATA_PAYLOAD_SETTER(Name, Kind, Type, Arg) \
    CValue& CValue::Name(Arg value) {                 \
        ChangeKind(Kind);                             \
        Payload<Type>() = value;                      \
        m_bTextCurrent = false;                       \
        m_timestamp = NowSeconds();                   \
        return *this;                                 \
    }

NVLDATA_PAYLOAD_SETTER(SetBool, type_Bool, bool, bool)
NVLDATA_PAYLOAD_SETTER(SetLong, type_Long, std::int32_t, std::int32_t)
NVLDATA_PAYLOAD_SETTER(SetDecimal, type_Decimal, CDecimal, const CDecimal&)
NVLDATA_PAYLOAD_SETTER(SetDate, type_Date, Date, const Date&)
NVLDATA_PAYLOAD_SETTER(SetTime, type_Time, Time, const Time&)
NVLDATA_PAYLOAD_SETTER(SetDateTime, type_DateTime, DateTime, const DateTime&)
#undef NVLDATA_PAYLOAD_SETTER

CValue& CValue::SetDouble(double value) {
    ChangeKind(type_Double);
    Payload<double>() = value;
    m_bTextCurrent = false;
    m_timestamp = NowSeconds();
    if (!std::isfinite(value)) throw nvl::calcetta::NumericOverflow();
    return *this;
}

CValue& CValue::SetBytes(const void* data, std::uint64_t count) {
    ChangeKind(type_Bytes);
    ByteStore& bytes = Payload<ByteStore>();
    bytes.resize(count);
    if (count != 0) std::memcpy(bytes.data(), data, count);
    m_bTextCurrent = false;
    m_timestamp = NowSeconds();
    return *this;
}

CValue& CValue::SetValue(const CValue& other, bool touch) {
    if (this == &other) return *this;
    CopyPayload(other);
    m_text = other.m_text;
    m_bTextCurrent = other.m_bTextCurrent;
    if (touch) {
        m_timestamp = NowSeconds();
    } else if (other.m_eType != type_Unpopulated) {
        m_timestamp = other.m_timestamp;
    }
    if (other.m_pPostUser) {
        SetPostUser(*other.m_pPostUser);
    } else {
        m_pPostUser.reset();
    }
    return *this;
}

// --- getters --------------------------------------------------------------------------------

void CValue::ThrowWrongType() const {
    throw CValueWrongTypeAccessAttemptException();
}

#define NVLDATA_PAYLOAD_GETTER(Result, Name, Kind, Type) \
    Result CValue::Name() const {                        \
        if (m_eType != Kind) ThrowWrongType();           \
        return Payload<Type>();                          \
    }

NVLDATA_PAYLOAD_GETTER(bool, GetBool, type_Bool, bool)
NVLDATA_PAYLOAD_GETTER(std::int32_t, GetLong, type_Long, std::int32_t)
NVLDATA_PAYLOAD_GETTER(double, GetDouble, type_Double, double)
NVLDATA_PAYLOAD_GETTER(const CDecimal&, GetDecimal, type_Decimal, CDecimal)
NVLDATA_PAYLOAD_GETTER(CValue::Date, GetDate, type_Date, Date)
NVLDATA_PAYLOAD_GETTER(CValue::Time, GetTime, type_Time, Time)
NVLDATA_PAYLOAD_GETTER(const CValue::DateTime&, GetDateTime, type_DateTime, DateTime)
#undef NVLDATA_PAYLOAD_GETTER

const unsigned char* CValue::GetBytes() const {
    if (m_eType != type_Bytes) ThrowWrongType();
    const ByteStore& bytes = Payload<ByteStore>();
    return bytes.empty() ? nullptr : bytes.data();
}

std::uint64_t CValue::GetBytesLength() const {
    if (m_eType != type_Bytes) ThrowWrongType();
    return Payload<ByteStore>().size();
}

// --- post user ------------------------------------------------------------------------------

const CPostUser& CValue::GetPostUser() const {
    static const CPostUser s_invalid;
    return m_pPostUser ? *m_pPostUser : s_invalid;
}

void CValue::SetPostUser(const CPostUser& postUser) {
    if (m_pPostUser) {
        *m_pPostUser = postUser;
    } else {
        m_pPostUser = std::make_unique<CPostUser>(postUser);
    }
}

void CValue::SetPostUser(std::uint32_t address, std::uint32_t id) {
    SetPostUser(CPostUser(address, id));
}

void CValue::ResetPostUser(bool remove) {
    if (remove) {
        m_pPostUser.reset();
    } else if (m_pPostUser) {
        m_pPostUser->SetPostUser(CPostUser::POST_USER_INVALID_ADDRESS,
                                 CPostUser::POST_USER_INVALID_ID);
    }
}

}  // namespace nvldata
