// The hexadecimal encoding of the portable streams.

#include <algorithm>
#include <memory>

#include "Strandel/QZStreams.h"

namespace qz::detail {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Conversions of up to this many characters use a buffer on the stack.
constexpr size_t kStackChars = 4096;

void ToHex(const unsigned char* bytes, size_t count, char* chars) {
    for (size_t i = 0; i < count; ++i) {
        chars[2 * i] = kHexDigits[bytes[i] >> 4];
        chars[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
    }
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 255;  // lower-case letters included
}

void FromHex(const char* chars, size_t count, unsigned char* bytes) {
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(((HexValue(chars[2 * i]) << 4) & 0xFF) |
                                              HexValue(chars[2 * i + 1]));
    }
}

}  // namespace

void PortableHexWriter::Write(const void* data, size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (2 * count <= kStackChars) {
        char chars[kStackChars];
        ToHex(bytes, count, chars);
        m_pWriter->Write(chars, 2 * count);
        return;
    }
    const auto chars = std::make_unique_for_overwrite<char[]>(2 * count);
    ToHex(bytes, count, chars.get());
    m_pWriter->Write(chars.get(), 2 * count);
}

void PortableHexReader::Read(void* dest, size_t count) {
    auto* bytes = static_cast<unsigned char*>(dest);
    char chars[kStackChars];
    if (2 * count <= kStackChars) {
        // One Read for the whole value, so a short source leaves the destination unchanged.
        m_pReader->Read(chars, 2 * count);
        FromHex(chars, count, bytes);
        return;
    }
    // Long runs of raw bytes go through the stack buffer piece by piece: their length may come
    // from outside, and nothing is allocated for bytes that are not there.
    for (size_t done = 0; done < count;) {
        const size_t step = std::min(count - done, kStackChars / 2);
        m_pReader->Read(chars, 2 * step);
        FromHex(chars, step, bytes + done);
        done += step;
    }
}

size_t PortableHexReader::GetRemaining() const {
    const size_t chars = m_pReader->GetRemaining();
    return chars == btl::c_nRemainingUnknown ? chars : chars / 2;
}

}  // namespace qz::detail
