#include "routing/PackedNumber.h"

namespace nvlipcrt::packed {

std::size_t Encode(std::uint64_t value, unsigned char (&bytes)[c_maxBytes]) {
    value &= c_mask35;
    std::size_t count = 1;
    while (count < c_maxBytes && (value >> (7 * count)) != 0) ++count;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t shift = 7 * (count - 1 - k);
        bytes[k] = static_cast<unsigned char>((value >> shift) & 0x7F);
    }
    bytes[count - 1] |= 0x80;
    return count;
}

void Write(btl::IBTLOutStream& out, std::uint64_t value) {
    unsigned char bytes[c_maxBytes];
    out.PutBytes(bytes, Encode(value, bytes));
}

void WriteReversed(btl::IBTLOutStream& out, std::uint64_t value) {
    unsigned char bytes[c_maxBytes];
    unsigned char reversed[c_maxBytes];
    const std::size_t count = Encode(value, bytes);
    for (std::size_t k = 0; k < count; ++k) reversed[k] = bytes[count - 1 - k];
    out.PutBytes(reversed, count);
}

void WriteIds(btl::IBTLOutStream& out, const std::int32_t* ids, std::size_t count) {
    // One write per run of IDs keeps the stream calls down for long recipient lists.
    unsigned char run[64 * c_maxBytes];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char bytes[c_maxBytes];
        const std::size_t n = Encode(FromId(ids[i]), bytes);
        if (used + n > sizeof run) {
            out.PutBytes(run, used);
            used = 0;
        }
        for (std::size_t k = 0; k < n; ++k) run[used++] = bytes[k];
    }
    if (used != 0) out.PutBytes(run, used);
}

bool ReadForward(const unsigned char* body, std::size_t& pos, std::size_t end,
                 std::uint64_t& value) {
    value = 0;
    for (std::size_t k = 0; k < c_maxBytes; ++k) {
        if (pos >= end) return false;
        const unsigned char byte = body[pos++];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) != 0) return true;
    }
    return false;
}

bool ReadBackward(const unsigned char* body, std::size_t top, std::size_t floor,
                  std::uint64_t& value, std::size_t& start) {
    value = 0;
    std::size_t pos = top;
    for (std::size_t k = 0; k < c_maxBytes; ++k) {
        if (pos <= floor) return false;
        const unsigned char byte = body[--pos];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) != 0) {
            start = pos;
            return true;
        }
    }
    return false;
}

}  // namespace nvlipcrt::packed
