#pragma once

// Little-endian numbers at unaligned places of a mapped delay file.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies 16 bytes with a single store instruction where the processor has one, so that a
// signal cannot stop the process half-way through them.
inline void Store16(unsigned char* at, const unsigned char* from) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    std::memcpy(at, from, 16);
#endif
}

}  // namespace nvl::delayengine::bytes
