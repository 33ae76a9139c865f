#pragma once

// The shared layout of one shared-memory connection: an 8192-byte segment holding two rings of
// 4096 bytes, ring A (written by the client, read by the server) and ring B (the other way).
// Each ring is a 24-byte header followed by 4072 data bytes. Both processes touch a ring only
// while they hold the connection mutex, so the fields are plain memory.
//
// Bytes 19 to 23 of a header are spare in the original layout; this implementation uses them
// for two things its own peers agree on: a flag that the writer found the ring full (so that
// the reader signals it only then), and the writing side's process ID (so that the peer's
// monitor can watch that process end).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace btl::ipc {

inline constexpr size_t c_cbSharedMemSegment = 8192;
inline constexpr size_t c_cbSharedMemRing = 4096;
inline constexpr size_t c_cbSharedMemRingData = 4072;
inline constexpr size_t c_cbSharedMemListSegment = 4096;

struct SharedMemRingHeader {
    uint64_t stored;        // bytes stored, 0 to 4072
    uint64_t readOffset;    // where the oldest stored byte lies, 0 to 4071
    uint8_t writerTold;     // 1 once the writer's sink was told it may write; 0 after a take
    uint8_t readerTold;     // 1 once the reader's sink was told of bytes; 0 after a put
    uint8_t closed;         // set by either side's Close; never cleared
    uint8_t writerWaiting;  // the writer found the ring full and waits for room
    uint32_t writerPid;     // process ID of the writing side, 0 until it attached
};
static_assert(sizeof(SharedMemRingHeader) == 24);
static_assert(offsetof(SharedMemRingHeader, closed) == 18);
static_assert(sizeof(SharedMemRingHeader) + c_cbSharedMemRingData == c_cbSharedMemRing);

// One ring as seen by one side: header and data within a mapped segment.
struct SharedMemRing {
    SharedMemRingHeader* header = nullptr;
    unsigned char* data = nullptr;

    void Bind(unsigned char* ringStart) {
        header = reinterpret_cast<SharedMemRingHeader*>(ringStart);
        data = ringStart + sizeof(SharedMemRingHeader);
    }

    // A header that the peer left inconsistent (it died in the middle of a change, or is not
    // one of ours) must not make us read or write outside the data bytes.
    bool IsSane() const {
        return header->stored <= c_cbSharedMemRingData &&
               header->readOffset < c_cbSharedMemRingData;
    }

    // Takes at most `max` bytes, up to the end of the data area (stored bytes that wrap take
    // two calls). Returns the count; call only on a sane ring.
    size_t Take(unsigned char* out, size_t max) {
        const size_t offset = static_cast<size_t>(header->readOffset);
        const size_t n =
            std::min({max, static_cast<size_t>(header->stored), c_cbSharedMemRingData - offset});
        if (n == 0) return 0;
        std::memcpy(out, data + offset, n);
        const size_t next = offset + n;
        header->readOffset = next == c_cbSharedMemRingData ? 0 : next;
        header->stored -= n;
        return n;
    }

    // Puts as many of `size` bytes as there is room for, wrapping at the end of the data area.
    // Returns the count; call only on a sane ring.
    size_t Put(const unsigned char* in, size_t size) {
        const size_t stored = static_cast<size_t>(header->stored);
        const size_t n = std::min(size, c_cbSharedMemRingData - stored);
        if (n == 0) return 0;
        size_t write = static_cast<size_t>(header->readOffset) + stored;
        if (write >= c_cbSharedMemRingData) write -= c_cbSharedMemRingData;
        const size_t first = std::min(n, c_cbSharedMemRingData - write);
        std::memcpy(data + write, in, first);
        std::memcpy(data, in + first, n - first);
        header->stored = stored + n;
        return n;
    }
};

}  // namespace btl::ipc
