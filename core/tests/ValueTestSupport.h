#pragma once

// Helpers shared by the value tests: golden byte sequences and stream round trips.

#include <PlexaroCore/ValueCalendar.h>

#include <boost/date_time/local_time/posix_time_zone.hpp>

#include <Brantel/BTLBinaryStreamT.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace valuetest {

using ByteVector = std::vector<unsigned char>;

// Builds a little-endian byte sequence field by field.
class Golden {
public:
    Golden& U8(unsigned v) {
        m_bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Golden& I32(std::int32_t v) { return Int(static_cast<std::uint32_t>(v), 4); }
    Golden& I64(std::int64_t v) { return Int(static_cast<std::uint64_t>(v), 8); }
    Golden& F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Int(bits, 8);
    }
    Golden& Raw(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A counted text: 4-byte length, then the bytes.
    Golden& Text(const std::string& s) { return I32(static_cast<std::int32_t>(s.size())).Raw(s); }
    const ByteVector& Bytes() const { return m_bytes; }

private:
    Golden& Int(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) m_bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    ByteVector m_bytes;
};

inline ByteVector Encode(const nvldata::CValue& value) {
    btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer> out;
    value.Stream(out);
    return out.CopyBuffer();
}

inline void Decode(const ByteVector& bytes, nvldata::CValue& value) {
    btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer> in(bytes.data(),
                                                            bytes.data() + bytes.size());
    value.Stream(in);
}

// A zone from a POSIX zone text, in Boost's sign convention ("EST-5EDT,...": five hours behind).
inline boost::local_time::time_zone_ptr Zone(const char* posix) {
    return boost::local_time::time_zone_ptr(new boost::local_time::posix_time_zone(posix));
}

inline std::string Utf8Escape() {
    return std::string("\x1b%0", 3);
}

// The zone of most calendar tests: five hours behind UTC, daylight saving from the second
// Sunday of March to the first Sunday of November.
inline constexpr const char* c_easternZone = "EST-5EDT,M3.2.0,M11.1.0";

inline nvldata::CValue Ascii(const std::string& text) {
    return nvldata::CValue(text, nvldata::CValue::orh_ASCII);
}

// The message of the exception E that f throws, or "(no exception)".
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace valuetest
