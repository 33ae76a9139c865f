#pragma once

// Packed numbers of the routing frame (RoutingFrame.h): forward and reversed forms, written to a
// stream and read from a body buffer with bounds checks.

#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>

namespace nvlipcrt::packed {

inline constexpr std::size_t c_maxBytes = 5;
inline constexpr std::uint64_t c_mask35 = (std::uint64_t{1} << 35) - 1;

// A handler ID's 32-bit pattern sign-extended to the 35 bits of a packed number.
inline std::uint64_t FromId(std::int32_t id) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(id)) & c_mask35;
}
// The low 32 bits of a packed number, as a handler ID.
inline std::int32_t ToId(std::uint64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Fills `bytes` with the packed form of value (cut to 35 bits), most significant group first;
// returns the byte count.
std::size_t Encode(std::uint64_t value, unsigned char (&bytes)[c_maxBytes]);

void Write(btl::IBTLOutStream& out, std::uint64_t value);
void WriteReversed(btl::IBTLOutStream& out, std::uint64_t value);
void WriteIds(btl::IBTLOutStream& out, const std::int32_t* ids, std::size_t count);

// Reads a packed number forward from body[pos], not reaching `end`; advances pos past it.
// False when it does not end before `end` or within five bytes.
bool ReadForward(const unsigned char* body, std::size_t& pos, std::size_t end,
                 std::uint64_t& value);
// Reads a reversed packed number backwards: its last byte is body[top - 1], and no byte before
// body[floor] is read. On success `start` is the position of its first byte (the one with the
// high bit set).
bool ReadBackward(const unsigned char* body, std::size_t top, std::size_t floor,
                  std::uint64_t& value, std::size_t& start);

}  // namespace nvlipcrt::packed
