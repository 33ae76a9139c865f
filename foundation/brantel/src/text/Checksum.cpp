#include "Brantel/BTLChecksum.h"

#include <cstdio>

#include "Brantel/BTLChecksumConstants.h"

namespace btl {

namespace {

constexpr size_t kChecksumTextLength = 8;

}  // namespace

void Checksum(const void* data, uint64_t length, uint32_t* result) {
    // The bytes are taken from the last to the first; the 16-bit key feeds back each output
    // byte, so the sum depends on the order of the bytes.
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t sum = 0;
    uint32_t key = kChecksumStartKey;
    for (uint64_t i = length; i > 0; --i) {
        const uint32_t c = (bytes[i - 1] ^ (key >> 8)) & 0xFFu;
        sum += c;
        key = ((key + c) * kChecksumMultiplier + kChecksumAddend) & 0xFFFFu;
    }
    *result = sum;
}

std::string Checksum(const char* data, uint64_t length) {
    uint32_t sum = 0;
    Checksum(data, length, &sum);
    char text[kChecksumTextLength + 1];
    std::snprintf(text, sizeof text, "%.*X", static_cast<int>(kChecksumTextLength), sum);
    return std::string(text, kChecksumTextLength);
}

void AppendChecksum(std::string& text) {
    text += Checksum(text.data(), text.size());
}

bool ValidateChecksum(const std::string& text) {
    if (text.size() < kChecksumTextLength) {
        return false;
    }
    const size_t bodyLength = text.size() - kChecksumTextLength;
    return text.compare(bodyLength, kChecksumTextLength, Checksum(text.data(), bodyLength)) == 0;
}

void RemoveChecksum(const std::string& text, std::string& out) {
    if (text.size() < kChecksumTextLength) {
        out.clear();
        return;
    }
    out.assign(text, 0, text.size() - kChecksumTextLength);
}

uint64_t Hash(const std::string& text) {
    // boost::hash_range gives this rule only where std::size_t is not a 64-bit integer type of
    // its own mixing overload; on 64-bit Linux it mixes differently, so the rule is spelled
    // out here to give the same values everywhere.
    uint64_t seed = 0;
    for (const char ch : text) {
        const uint64_t c =
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(ch)));
        seed ^= c + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

}  // namespace btl
