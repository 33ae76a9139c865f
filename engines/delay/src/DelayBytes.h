#pragma once

// Little-endian numbers at unaligned places of a mapped delay file.

#include <bit>
#include <cstdint>
#include <cstring>

namespace nvl::delayengine::bytes {

static_assert(std::endian::native == std::endian::little,
              "delay files are little-endian and written in place");

inline uint64_t LoadU64(const unsigned char* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline uint32_t LoadU32(const unsigned char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void StoreU64(unsigned char* at, uint64_t value) {
    std::memcpy(at, &value, sizeof value);
}

inline void StoreU32(unsigned char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace nvl::delayengine::bytes
