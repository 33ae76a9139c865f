#pragma once

// A named pool of fixed-size blocks in shared memory.
//
// One process creates the pool and is its only writer: it reserves and recycles blocks and
// writes into them. Other processes open the pool by name, read-only, and turn the same block
// references into pointers in their own address space. A reference is a 32-bit value that
// means the same block in every process, so structures kept in the pool link their parts by
// references, never by pointers.
//
// Layout: a 16384-byte header section "BTLIpcMmapPool-" + name holds the pool identity (a GUID)
// at offset 0, the number of chunks (32-bit, little-endian) at 16 and, from offset 32, the
// GUIDs of up to 1022 chunks. Each chunk is a 131072-byte section named by its GUID's text
// form and holds 131072 / block size blocks. A recycled block's first 4 bytes link the free
// list. When the creator closes the pool it writes a new identity into the header; openers
// then find the pool gone at their next Resolve.
//
// The pool takes no lock: one thread uses a pool object at a time, and processes sharing a pool
// guard it with a named mutex of their own (as BTLIpcMmapTree does). The creator adds chunks
// inside Reserve, so it holds that mutex while reserving.
//
// Sections the creator made are removed when it closes the pool. A header left behind by a
// creator that died is taken over by the next Create, which removes the old chunks with it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace btl {

class BTLFileMapping;

// Reference of one block: chunk number (1-based; 0 is the null reference) in the low 16 bits,
// block index within the chunk in the high 16 bits.
class BTLIpcMmapRef {
public:
    constexpr BTLIpcMmapRef() = default;
    constexpr explicit BTLIpcMmapRef(uint32_t value) : m_value(value) {}
    constexpr BTLIpcMmapRef(uint16_t chunk, uint16_t block)
        : m_value(static_cast<uint32_t>(chunk) | static_cast<uint32_t>(block) << 16) {}

    constexpr uint32_t GetValue() const { return m_value; }
    constexpr uint16_t GetChunk() const { return static_cast<uint16_t>(m_value & 0xFFFF); }
    constexpr uint16_t GetBlock() const { return static_cast<uint16_t>(m_value >> 16); }
    constexpr bool IsNull() const { return GetChunk() == 0; }
    void SetNull() { m_value = 0; }

    constexpr bool operator==(const BTLIpcMmapRef& other) const = default;

private:
    uint32_t m_value = 0;
};

// A GUID with the Windows field layout (stored little-endian in the pool header).
struct BTLIpcMmapGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const BTLIpcMmapGuid& other) const = default;
};

class BTLIpcMmapPool {
public:
    static constexpr size_t c_cbChunkSize = 131072;
    static constexpr size_t c_cbHeaderSize = 16384;
    static constexpr uint32_t c_nMaxChunks = 1022;

    // Fixes the block size (4 to 131072 bytes); nothing is mapped yet.
    explicit BTLIpcMmapPool(size_t blockSize);
    // Close, then releases every mapping.
    ~BTLIpcMmapPool();
    BTLIpcMmapPool(const BTLIpcMmapPool&) = delete;
    BTLIpcMmapPool& operator=(const BTLIpcMmapPool&) = delete;

    // Makes this object the creator of a new pool with one chunk. An existing header of that
    // name is taken over and started afresh. Throws BTLIpcMmapPoolResourceException.
    void Create(const std::string& name);
    // Opens an existing pool read-only. Throws BTLIpcMmapPoolNotAvailable when there is no such
    // pool, BTLIpcMmapPoolResourceException when it cannot be mapped.
    void Open(const std::string& name);

    // Creator only: a recycled block, else the next block of the newest chunk, adding a chunk
    // when it is full. Throws BTLIpcMmapPoolResourceException (also with the detail "shared
    // memory pool table full" once 1022 chunks exist; the pool stays usable).
    BTLIpcMmapRef Reserve();
    // The block's address in this process; null for the null reference. An opener first checks
    // the pool identity (BTLIpcMmapPoolNotAvailable when the creator closed it) and maps chunks
    // added since. A reference outside the mapped chunks throws
    // BTLIpcMmapPoolResourceException rather than reading outside them.
    void* Resolve(const BTLIpcMmapRef& ref);
    // Creator only: puts the block at the head of the free list and nulls `ref`; a null
    // reference does nothing.
    void Recycle(BTLIpcMmapRef& ref);
    // Chunk 1, block 0: the first block Reserve hands out after Create.
    static BTLIpcMmapRef GetRootRef() { return BTLIpcMmapRef(1, 0); }

    // Unmaps everything; the creator first renews the pool identity.
    void Close();

    bool IsCreator() const { return m_eMode == eModeCreated; }
    bool IsOpen() const { return m_eMode != eModeNone; }
    size_t GetBlockSize() const { return m_nBlockSize; }
    size_t GetBlocksPerChunk() const { return m_nBlocksPerChunk; }
    uint32_t GetChunksMapped() const { return m_nChunksMapped; }

private:
    enum EMode { eModeNone, eModeCreated, eModeOpened };

    struct Chunk;

    void allocNextChunk();
    void mapUnmappedChunks();
    static void uuidToStdString(const BTLIpcMmapGuid& guid, std::string& text);
    // Removes what an earlier creator of this pool name left behind.
    void takeOverStaleHeader(const std::string& headerName);
    unsigned char* header() const { return m_pHeader; }
    uint32_t headerChunkCount() const;

    EMode m_eMode = eModeNone;
    std::string m_strName;
    size_t m_nBlockSize;
    size_t m_nBlocksPerChunk;
    BTLIpcMmapRef m_freeHead;
    std::unique_ptr<BTLFileMapping> m_headerMapping;
    unsigned char* m_pHeader = nullptr;
    BTLIpcMmapGuid m_identity;
    uint32_t m_nChunksMapped = 0;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    size_t m_nBlocksHandedOut = 0;
};

}  // namespace btl
