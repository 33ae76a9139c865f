#pragma once

// nvl::delayengine::CDelayDataItem: the handle of one block stored in a delay file.
//
// An item is a pointer to its record inside the mapped view of its file; it owns nothing. A
// record of a block of n bytes is n + 36 bytes, little-endian:
//   0  8  insert time (FILETIME, UTC)
//   8  1  expired flag: 0 pending, 1 released
//   9  7  zero
//  16  8  n
//  24  n  the block
//  24+n 4 btl::Checksum over the n bytes of the block
//  28+n 8 not written (may lie past the end of the file)
// The owner of the engine reads only GetData and GetDataSize, and only while the item is
// handed to it (the view belongs to the file). Binding, writing and releasing are reserved to
// the delay file.

#include <cstdint>

#include "DelayKit/DelayTime.h"

namespace btl {
class BTLMemoryMappedFile;
}

namespace nvl::delayengine {

class CDelayDataFile;

class CDelayDataItem {
public:
    // Bytes of the record around a block: 24 in front, the check value and 8 spare behind.
    static constexpr uint64_t kRecordOverhead = 36;
    // The bytes that must lie inside the file for a block of n bytes: the spare tail minus one.
    static constexpr uint64_t kRequiredOverhead = 35;

    CDelayDataItem() = default;

    // The block's bytes; null when unbound.
    const unsigned char* GetData() const;
    // The block's length in bytes; 0 when unbound.
    uint64_t GetDataSize() const;
    // When the block was delayed; a zero FILETIME when unbound.
    FILETIME GetInsertTime() const;
    // The expired flag; true when unbound.
    bool IsExpired() const;
    // The record's size, n + 36; 0 when unbound.
    uint64_t GetDelayItemSize() const;
    static constexpr uint64_t GetDelayItemSize(uint64_t dataSize) {
        return dataSize + kRecordOverhead;
    }

private:
    friend class CDelayDataFile;

    // Writes the expired flag in the file; nothing when unbound.
    void SetExpired(bool expired);
    // Binds to the record at `offset`: false when already bound, when the record's head or its
    // block and check value pass the end of the file, or when the check value is wrong.
    bool Read(btl::BTLMemoryMappedFile& file, uint64_t offset);
    // Writes a pending record for the block at `offset`, stamped `insertTime`, and binds to
    // it: false when already bound or when n + 35 bytes from `offset` pass the end of the file.
    bool Write(btl::BTLMemoryMappedFile& file, uint64_t offset, const unsigned char* data,
               uint64_t size, uint64_t insertTime);

    unsigned char* m_record = nullptr;
};

}  // namespace nvl::delayengine
