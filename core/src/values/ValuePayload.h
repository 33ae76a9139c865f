#pragma once

// The payload storage of CValue with the complete calendar types, for the value's own files.

#include <PlexaroCore/ValueCalendar.h>

#include <new>

namespace nvldata {

static_assert(sizeof(CValue::DateTime) <= 24 && alignof(CValue::DateTime) <= 8);
static_assert(sizeof(CValue::ByteStore) <= 24 && alignof(CValue::ByteStore) <= 8);
static_assert(sizeof(CValue::Date) <= 24 && sizeof(CValue::Time) <= 24);

template <class T>
T& CValue::Payload() {
    return *std::launder(reinterpret_cast<T*>(m_payload));
}

template <class T>
const T& CValue::Payload() const {
    return *std::launder(reinterpret_cast<const T*>(m_payload));
}

// The encoding a string set with the hint gets: any number but 16, 32 and 48 means UTF-8.
inline CValueText::EEncoding EncodingOfHint(CValue::EOrigReprHint hint) {
    switch (hint) {
        case CValue::orh_ASCII:
            return CValueText::enc_ASCII;
        case CValue::orh_TraditionalChinese:
            return CValueText::enc_QUTEXChinese;
        case CValue::orh_Japanese:
            return CValueText::enc_QUTEXJapanese;
        default:
            return CValueText::enc_UTF8;
    }
}

// "Unable to coerce [%s] to ... - %s" filled with the text and the reason.
std::string CoerceDetail(const char* format, const std::string& text, const char* reason);

// True when truncating the double toward zero gives a 32-bit integer (false for a NaN).
bool DoubleFitsLong(double value);

// Seconds since 1970-01-01 00:00:00 UTC.
std::int64_t NowSeconds();

// The zone of a POSIX time-zone text ("EST-5EDT,M3.2.0,M11.1.0"); throws std::exception.
boost::local_time::time_zone_ptr MakePosixZone(const std::string& zone);

}  // namespace nvldata
