#pragma once

// The shared layout of one shared-memory connection: an 8192-byte segment holding two rings of
// 4096 bytes, ring A (written by the client, read by the server) and ring B (the other way).
// Each ring is a 24-byte header followed by 4072 data bytes.
//
// Each ring has exactly one writer (one side's owner, who serialises its writes) and one reader
// (the other side's event thread), so it needs no lock: the byte count is changed only by
// atomic additions (writer) and subtractions (reader), the read offset only by the reader, and
// the writer keeps its own write offset. The flags are single bytes changed atomically. The
// orderings pair up so that no notice is lost: a writer adds its bytes before it looks whether
// the reader must be woken, and the reader says it is awake before it looks for bytes (and the
// same for room and a waiting writer).
//
// Bytes 19 to 23 of a header are spare in the original layout; this implementation uses them
// for two things its own peers agree on: a flag that the writer found the ring full (so that
// the reader signals it only then), and the writing side's process ID (so that the peer's
// monitor can watch that process end).

#include <algorithm>
#include <atomic>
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
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free &&
                  std::atomic_ref<uint8_t>::is_always_lock_free,
              "shared rings need address-free atomics");

// One ring as seen by one side.
class SharedMemRing {
public:
    // Binds to the ring at `ringStart`; `writer` for the side that writes it.
    void Bind(unsigned char* ringStart, bool writer) {
        m_header = reinterpret_cast<SharedMemRingHeader*>(ringStart);
        m_data = ringStart + sizeof(SharedMemRingHeader);
        if (writer) {
            const uint64_t end = ReadOffset() + Stored();
            m_writeOffset = static_cast<size_t>(end % c_cbSharedMemRingData);
        }
    }
    bool IsBound() const { return m_header != nullptr; }
    SharedMemRingHeader* Header() const { return m_header; }

    // Writer: puts as many of `size` bytes as there is room for, wrapping at the end of the
    // data area. Returns the count; 0 when the ring is full (or the peer damaged its count).
    size_t Put(const unsigned char* in, size_t size) {
        const uint64_t stored = Stored();
        if (stored >= c_cbSharedMemRingData) return 0;
        const size_t n = std::min(size, c_cbSharedMemRingData - static_cast<size_t>(stored));
        if (n == 0) return 0;
        const size_t first = std::min(n, c_cbSharedMemRingData - m_writeOffset);
        std::memcpy(m_data + m_writeOffset, in, first);
        std::memcpy(m_data, in + first, n - first);
        m_writeOffset = (m_writeOffset + n) % c_cbSharedMemRingData;
        Ref(m_header->stored).fetch_add(n);
        return n;
    }

    // Reader: takes at most `max` bytes, up to the end of the data area (stored bytes that wrap
    // take two calls). Returns the count.
    size_t Take(unsigned char* out, size_t max) {
        const size_t offset = static_cast<size_t>(ReadOffset());
        if (offset >= c_cbSharedMemRingData) return 0;
        const size_t n =
            std::min({max, static_cast<size_t>(Stored()), c_cbSharedMemRingData - offset});
        if (n == 0) return 0;
        std::memcpy(out, m_data + offset, n);
        const size_t next = offset + n;
        Ref(m_header->readOffset)
            .store(next == c_cbSharedMemRingData ? 0 : next, std::memory_order_relaxed);
        Ref(m_header->stored).fetch_sub(n);
        return n;
    }

    // A count or offset that the peer left out of range (it is not one of ours, or its memory
    // is damaged) must not make anybody read or write outside the data bytes.
    bool IsSane() const {
        return Stored() <= c_cbSharedMemRingData && ReadOffset() < c_cbSharedMemRingData;
    }

    uint64_t Stored() const { return Ref(m_header->stored).load(); }
    uint64_t ReadOffset() const {
        return Ref(m_header->readOffset).load(std::memory_order_relaxed);
    }

    // The flags, read and changed atomically; Exchange returns the old value.
    static bool Load(uint8_t& flag) { return Ref(flag).load() != 0; }
    static void Store(uint8_t& flag, bool value) { Ref(flag).store(value ? 1 : 0); }
    static bool Exchange(uint8_t& flag, bool value) {
        return Ref(flag).exchange(value ? 1 : 0) != 0;
    }

    template <class T>
    static std::atomic_ref<T> Ref(T& field) {
        return std::atomic_ref<T>(field);
    }

private:
    SharedMemRingHeader* m_header = nullptr;
    unsigned char* m_data = nullptr;
    size_t m_writeOffset = 0;  // writer only
};

}  // namespace btl::ipc
