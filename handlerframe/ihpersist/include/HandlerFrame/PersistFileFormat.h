#pragma once
// The byte layout of an input persistence file: a flat table of R rows of W bytes, row 0 the
// header with the field definition entries, every other row one record. Integers are unsigned
// little-endian. See InputHandlerPersistTable.h for the table that keeps such a file.
#include <cstdint>
#include <string>

namespace nvlhand::ihpersist::format {

inline constexpr std::uint32_t kIntroducer = 0x504C564E;  // "NVLP"
inline constexpr std::uint16_t kCurrentSchema = 3;

// Header row fields of the current layout (the pre-introducer layout has each 4 bytes lower).
inline constexpr std::uint32_t kHdrIntroducer = 0;
inline constexpr std::uint32_t kHdrChecksum = 4;
inline constexpr std::uint32_t kHdrWidth = 8;
inline constexpr std::uint32_t kHdrUsedBytes = 12;
inline constexpr std::uint32_t kHdrRowCount = 16;
inline constexpr std::uint32_t kHdrUsedRows = 20;
inline constexpr std::uint32_t kHdrDataVersion = 24;
inline constexpr std::uint32_t kHdrSchema = 26;
inline constexpr std::uint32_t kHdrEntries = 28;

// The pending-checksum key of the header row.
inline constexpr std::uint64_t kHeaderKey = 4;

// Name area of a name: its length rounded down to a multiple of 4, plus 4 (so a zero byte
// always follows the name).
inline constexpr std::uint32_t NameArea(std::size_t length) {
    return static_cast<std::uint32_t>(length / 4 * 4 + 4);
}
// Bytes a column adds to the storage size, and the trailer after its text area, by schema.
inline constexpr std::uint32_t ColumnOverhead(std::uint32_t schema) {
    return schema == 0 ? 1 : schema < 3 ? 5 : 13;
}
inline constexpr std::uint32_t ColumnTrailer(std::uint32_t schema) {
    return schema == 0 ? 0 : schema < 3 ? 4 : 12;
}
// The hint of a column's text when none (or an unknown one) was stored.
std::int32_t DeriveHint(const std::string& text);
bool IsPureAscii(const std::string& text);

// '\', '/', ':', '*', '?', '"', '<', '>' and '|' become '_'; a name that is "." or ".." (or
// empty) is replaced as a whole so that it cannot leave its folder.
std::string SafeName(const std::string& name);

}  // namespace nvlhand::ihpersist::format
