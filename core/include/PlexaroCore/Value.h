#pragma once

// nvldata::CValue: the one value type of the data model. A value is one of eleven kinds; besides
// its payload it carries the time of its last change (seconds since 1970-01-01 UTC), an
// optional post user (who posted it) and a text store (CValueText) that caches its text and,
// for strings, holds the text itself.
//
// Kinds (EType; the numbers are the stream form): null, string, bool, 32-bit long, decimal,
// double, date-time (a UTC instant with an optional zone, none meaning UTC), date, time (a
// signed duration used as a time of day), unpopulated (a field slot with no value) and bytes.
// Null and unpopulated are both IsNull, but equal only to their own kind; setting a value
// unpopulated keeps its timestamp.
//
// Text: strings always have a current text. Other kinds build their raw text on the first
// request and cache it until the payload changes; text reads therefore fill the cache of a
// const value. Dates, times and date-times use the Boost date_time types; include
// <PlexaroCore/ValueCalendar.h> (or the Boost headers) to call their setters and getters.
//
// A value is not synchronised: its owner serialises every access, reads included. Non-text
// kinds hold their payload in place; only byte vectors, texts and the post user allocate.
//
// Failures: typed getters of another kind throw CValueWrongTypeAccessAttemptException;
// coercions throw the coercion exception of their target (ValueExceptions.h) and leave the
// value as it was; SetDouble of a NaN or an infinity stores it and then throws
// nvl::calcetta::NumericOverflow; ordering values of incomparable kinds throws
// nvl::calcetta::CannotConvert.

#include <PlexaroCore/Decimal.h>
#include <PlexaroCore/PostUser.h>
#include <PlexaroCore/ValueText.h>

#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The calendar payload types, declared here so that this header stays light.
namespace boost {
namespace gregorian {
class date;
}
namespace posix_time {
class ptime;
class time_duration;
}  // namespace posix_time
namespace date_time {
template <typename time_type, typename CharT>
class time_zone_base;
}
namespace local_time {
template <class utc_time_, class tz_type>
class local_date_time_base;
typedef local_date_time_base<posix_time::ptime, date_time::time_zone_base<posix_time::ptime, char>>
    local_date_time;
}  // namespace local_time
}  // namespace boost

namespace nvldata {

class CFieldDef;

class CValue : public btl::IBTLPersist {
public:
    enum EType : std::int32_t {
        type_Null = 0,
        type_String = 1,
        type_Bool = 2,
        type_Long = 3,
        type_Decimal = 4,
        type_Double = 5,
        type_DateTime = 6,
        type_Date = 7,
        type_Time = 8,
        type_Unpopulated = 9,
        type_Bytes = 10,
    };

    // The representation a string had when it was set. SetString maps any other number to
    // UTF-8 (and the value then reports orh_Unicode).
    enum EOrigReprHint : std::int32_t {
        orh_ASCII = 16,
        orh_TraditionalChinese = 32,
        orh_Japanese = 48,
        orh_Unicode = 64,
    };

    using Date = boost::gregorian::date;
    using Time = boost::posix_time::time_duration;
    using DateTime = boost::local_time::local_date_time;
    using ByteStore = std::vector<unsigned char>;

    // A null value stamped now.
    CValue();
    CValue(const std::string& text, EOrigReprHint hint);
    explicit CValue(bool value);
    explicit CValue(std::int32_t value);
    explicit CValue(double value);  // throws NumericOverflow for a NaN or an infinity
    explicit CValue(const CDecimal& value);
    explicit CValue(const Date& value);
    explicit CValue(const Time& value);
    explicit CValue(const DateTime& value);
    // Copies act as SetValue(other, false); a move leaves `other` a valid value of its kind.
    CValue(const CValue& other);
    CValue(CValue&& other) noexcept;
    CValue& operator=(const CValue& other);
    CValue& operator=(CValue&& other) noexcept;
    CValue& operator=(bool value) { return SetBool(value); }
    // No other assignment: an int or a text must not slip in as a bool.
    template <class T>
    CValue& operator=(T) = delete;
    ~CValue();

    // Queries.
    EType GetType() const { return m_eType; }
    bool IsNull() const { return m_eType == type_Null || m_eType == type_Unpopulated; }
    bool IsTypeTimeOrDate() const {
        return m_eType == type_DateTime || m_eType == type_Date || m_eType == type_Time;
    }
    bool HasQUTEX() const { return m_bTextCurrent && m_text.HasQUTEX(); }
    static bool IsValidHint(std::int32_t hint) {
        return hint == orh_ASCII || hint == orh_TraditionalChinese || hint == orh_Japanese ||
               hint == orh_Unicode;
    }
    // 16 for every kind but a string; for a string, by the encoding of its text.
    EOrigReprHint GetOrigReprHint() const;
    std::int64_t GetTimestamp() const { return m_timestamp; }
    void TouchTimestamp();

    // Setters: each makes the value the named kind and stamps it now (SetUnpopulated keeps the
    // timestamp). Non-string kinds keep the text store, which is no longer current.
    CValue& SetNull();
    void SetUnpopulated();
    CValue& SetString(const std::string& text, EOrigReprHint hint);
    CValue& SetQUTEXString(const std::string& qutex);
    CValue& SetBool(bool value);
    CValue& SetLong(std::int32_t value);
    CValue& SetDecimal(const CDecimal& value);
    // Stores the double, stamps the value, and then throws NumericOverflow for a NaN or an
    // infinity, leaving the non-finite double in the value.
    CValue& SetDouble(double value);
    CValue& SetDate(const Date& value);
    CValue& SetTime(const Time& value);
    CValue& SetDateTime(const DateTime& value);
    CValue& SetBytes(const void* data, std::uint64_t count);
    // Copies kind, payload, text store, text flag and post user. The timestamp becomes now when
    // `touch`, else other's, except that an unpopulated other leaves it unchanged.
    CValue& SetValue(const CValue& other, bool touch);

    // Typed getters; another kind throws CValueWrongTypeAccessAttemptException. Never coerce.
    bool GetBool() const;
    std::int32_t GetLong() const;
    double GetDouble() const;
    const CDecimal& GetDecimal() const;
    Date GetDate() const;
    Time GetTime() const;
    const DateTime& GetDateTime() const;
    // The first byte, or null for an empty vector.
    const unsigned char* GetBytes() const;
    std::uint64_t GetBytesLength() const;

    // Post user. GetPostUser of an untracked value gives the invalid post user (0, 0).
    // Changes leave the timestamp alone.
    bool IsPostUserTracked() const { return m_pPostUser != nullptr; }
    const CPostUser& GetPostUser() const;
    void SetPostUser(const CPostUser& postUser);
    void SetPostUser(std::uint32_t address, std::uint32_t id);
    // Deletes the post user when `remove`; otherwise a tracked post user becomes (0, 0).
    void ResetPostUser(bool remove);

    // Equality: by kind with coercion of copies (a failed coercion means unequal), then the post
    // users (both untracked, or both tracked and equal).
    bool operator==(const CValue& other) const;
    bool operator!=(const CValue& other) const { return !(*this == other); }

    // Coercions convert in place, keep the timestamp and the post user, and return the value.
    // A failed coercion leaves the value as it was; the decimal's own std::range_error passes
    // out of CoerceToLong and CoerceToDouble (a decimal beyond the range of a long; a string
    // that held such an integer is left as that decimal).
    CValue& CoerceToBool();
    // A double is truncated toward zero; a NaN or a double beyond the 32-bit range throws
    // CValueCoerceLongException with its text.
    CValue& CoerceToLong();
    CValue& CoerceToDouble();
    CValue& CoerceToDecimal();
    // A string becomes a long, a double or a decimal by its form (or a bool); bool, long,
    // decimal and double are left as they are.
    CValue& CoerceToBestNumeric();
    CValue& CoerceToDate();
    CValue& CoerceToTime();
    // With a non-empty POSIX zone text the date-time is moved to that zone (same instant).
    CValue& CoerceToDateTime(const std::string& zone = std::string());
    // The value becomes a string holding its former raw text (ASCII).
    CValue& CoerceToString();

    // Arithmetic in place (the operators are in ValueArithmetic.h). Each change goes through
    // the setters: the cached text is dropped and the timestamp becomes now. A decimal, double
    // or time is negated (made absolute) as itself; anything else is first coerced to a long
    // (which may throw), and -2147483648 stays as it is.
    CValue& Negate();
    CValue& Abs();
    // A time stays; anything else is coerced to a double (which may throw) and read as a number
    // of days: whole hours of the whole days plus whole seconds of the fraction (1.5 gives
    // 36:00:00). Keeps the timestamp, like every coercion. A number of days whose duration
    // overflows throws nvl::calcetta::NumericOverflow and leaves the value as it was.
    CValue& CoerceToArithmeticDuration();

    // Text. References stay valid until the value changes.
    const std::string& GetRawString() const;
    const std::string& GetRawQUTEXString() const;
    // Bytes of an ASCII text, else display columns.
    std::uint64_t GetRawColumns() const;
    // The columns (bytes of an ASCII text) from `first` up to `end` of the raw text.
    std::string& GetPartialString(std::uint64_t first, std::uint64_t end, std::string& out) const;
    // The bytes from `first` up to `end` of the raw text's QUTEX form.
    std::string& GetPartialQUTEXString(std::uint64_t first, std::uint64_t end,
                                       std::string& out) const;
    // Turn the value into a string and write `text` at `offset`; `timestamp` 0 means now. See
    // CValueText::Update for the limit and the outputs.
    CValue& SetPartial(const std::string& text, std::uint64_t offset, std::int64_t timestamp,
                       EOrigReprHint hint, const std::uint64_t* limit = nullptr,
                       std::uint64_t* columnsOut = nullptr, std::uint64_t* bytesOut = nullptr);
    CValue& SetPartialQUTEX(const std::string& qutex, std::uint64_t offset, std::int64_t timestamp,
                            std::uint64_t* bytesOut = nullptr);

    // Field text: the raw text fitted in place to the field definition's prop_Length (cut, with
    // a throttled overlength warning, or padded with blanks when prop_PadToLength is true).
    // Bytes and lengthless fields keep the raw text. Defined with the field definitions.
    const std::string& GetString(const CFieldDef& fieldDef) const;
    // The field text with every non-ASCII character (and QUTEX attribute code) replaced by one
    // "?" per display column, in `out`; the field text itself when nothing needed replacing.
    const std::string& GetFlattenedString(const CFieldDef& fieldDef, std::string& out) const;
    // Same-kind equality: strings by their field text (raw text for a side without a field
    // definition), other kinds by payload; then the post users as for operator==.
    bool QuickCompareEqual(const CValue& other, const CFieldDef* mine,
                           const CFieldDef* others) const;

    // Stream form: type (4 bytes), timestamp (8 bytes), payload by kind, post user flag
    // (1 byte) and, when set, the post user (8 bytes). Payloads: string, its text store; bool,
    // 1 byte; long, 4 bytes; decimal, its 16 bytes; double, 8 bytes; date-time, date and time,
    // their raw text as a counted text; bytes, an 8-byte count and the bytes. Reading restores
    // the streamed timestamp; an unknown type throws CDataModelValueException, a calendar text
    // that does not parse the coercion exception of its kind.
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    // Internal: a string's text read as a number (defined by the implementation).
    struct ParsedNumber;

private:
    friend bool operator<(const CValue& a, const CValue& b);

    // Payload storage; the types are complete only in the implementation.
    template <class T>
    T& Payload();
    template <class T>
    const T& Payload() const;
    // Unchecked payload access for the value's own streaming and updates.
    ByteStore* GetByteStorePtr();
    Date* GetRawDatePtr();
    DateTime* GetRawDateTimePtr();
    CDecimal* GetRawDecimalPtr();
    Time* GetRawTimePtr();

    // Releases the payload of the old kind and initialises that of the new one; the text flag
    // becomes true for a string and false otherwise. Nothing happens for the same kind.
    void ChangeKind(EType type);
    void ReleasePayload();
    // Writes the fixed stream form of a bool, long, double, decimal, null or unpopulated value
    // without a post user (at most 29 bytes) to `bytes`.
    void WriteFixedForm(unsigned char* bytes) const;
    void CopyPayload(const CValue& other);
    void MovePayload(CValue& other) noexcept;
    void BuildRawText(std::string& out) const;
    // Makes the value the kind (without touching the timestamp) and clears the text flag.
    void BecomeKind(EType type);
    void ThrowWrongType() const;
    // The string branches of the coercions.
    void CoerceStringToBool();
    void CoerceStringToBestNumeric();
    void CoerceStringToDecimal();
    void CoerceStringToLong();
    void CoerceStringToDouble();
    void BecomeNumber(const ParsedNumber& number);

    mutable bool m_bTextCurrent = true;
    EType m_eType = type_Null;
    mutable CValueText m_text;
    std::int64_t m_timestamp = 0;
    std::unique_ptr<CPostUser> m_pPostUser;
    // One storage for every kind's payload: the largest are the date-time (instant and zone
    // pointer) and the byte vector.
    static constexpr std::size_t c_payloadBytes = 24;
    alignas(8) unsigned char m_payload[c_payloadBytes];
};

// Ordering: numbers by value, calendar kinds within their own kind (incomparable kinds throw
// nvl::calcetta::CannotConvert with b's raw text), every other left kind by text.
bool operator<(const CValue& a, const CValue& b);
inline bool operator>(const CValue& a, const CValue& b) {
    return b < a;
}
inline bool operator<=(const CValue& a, const CValue& b) {
    return !(b < a);
}
inline bool operator>=(const CValue& a, const CValue& b) {
    return !(a < b);
}

}  // namespace nvldata
