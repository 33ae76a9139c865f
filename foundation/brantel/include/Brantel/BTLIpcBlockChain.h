#pragma once

// The byte store under the drivers' read and write queues: a singly linked chain of fixed-size
// blocks with a free list of spare blocks. Bytes are appended at the last block's used size and
// taken from the first block's read position; every block but the last is full. Each block
// records the tick at which it received its first byte, so a queue can tell how long its oldest
// bytes have waited; the tick comes from the clock given at construction (the system clock by
// default), read once per block.
//
// Emptied blocks are recycled onto the spare list while it holds fewer than both the spare
// limit and the most blocks the chain has held at one time (the high-water mark, starting at
// 2); a spare limit of 0 frees every emptied block at once. The only block is never freed when
// it empties; it is reset. With a spare limit above 0 a steady stream allocates nothing.
//
// Not thread-safe: the owning driver guards each queue with the lock of its direction.
// Allocation failure (std::bad_alloc) passes to the caller; bytes copied before it stay queued.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Brantel/BTLClock.h"

namespace btl {

template <size_t BlockSize>
class TBTLIpcBlockChain {
public:
    static_assert(BlockSize > 0 && BlockSize <= UINT32_MAX, "block size must fit 32 bits");

    // `clock` is not owned and must outlive the chain.
    explicit TBTLIpcBlockChain(size_t spareLimit, const IClock& clock = SystemClock())
        : m_nSpareLimit(spareLimit), m_pClock(&clock) {}
    ~TBTLIpcBlockChain() {
        FreeList(m_pFirst);
        FreeList(m_pFirstSpare);
    }
    TBTLIpcBlockChain(const TBTLIpcBlockChain&) = delete;
    TBTLIpcBlockChain& operator=(const TBTLIpcBlockChain&) = delete;

    // Appends `count` bytes, adding blocks as needed.
    void Append(const void* data, size_t count) {
        const unsigned char* src = static_cast<const unsigned char*>(data);
        while (count > 0) {
            if (m_pLast == nullptr || m_pLast->used == BlockSize) AddBlock();
            Block* block = m_pLast;
            if (block->used == 0) block->arrivalTick = m_pClock->GetTickCount();
            size_t room = BlockSize - block->used;
            size_t n = count < room ? count : room;
            std::memcpy(block->data + block->used, src, n);
            block->used += static_cast<uint32_t>(n);
            src += n;
            count -= n;
        }
    }

    // Describes free room at the end of the chain without allocating anything: the unused part
    // of the last block, then whole spare blocks, in up to `max` spans (each with a writable
    // `data` and a `size` member); returns how many were filled. Bytes written there join the
    // chain with CommitRoom.
    template <class Span>
    size_t GatherRoom(Span* spans, size_t max) {
        size_t n = 0;
        if (n < max && m_pLast != nullptr && m_pLast->used < BlockSize) {
            spans[n].data = m_pLast->data + m_pLast->used;
            spans[n].size = BlockSize - m_pLast->used;
            ++n;
        }
        for (Block* block = m_pFirstSpare; block != nullptr && n < max; block = block->next) {
            spans[n].data = block->data;
            spans[n].size = BlockSize;
            ++n;
        }
        return n;
    }

    // Takes into the chain the first `count` bytes written into the room the last GatherRoom
    // described (nothing may change the chain in between; `count` at most that room).
    void CommitRoom(size_t count) {
        while (count > 0) {
            // The next block is the spare GatherRoom described next.
            if (m_pLast == nullptr || m_pLast->used == BlockSize) AddBlock();
            Block* block = m_pLast;
            if (block->used == 0) block->arrivalTick = m_pClock->GetTickCount();
            const size_t room = BlockSize - block->used;
            const size_t n = count < room ? count : room;
            block->used += static_cast<uint32_t>(n);
            count -= n;
        }
    }

    // Bytes queued and not yet taken.
    size_t GetSize() const {
        if (m_pFirst == nullptr) return 0;
        return (m_nBlocks - 1) * BlockSize + m_pLast->used - m_pFirst->readPos;
    }

    // Copies and removes exactly `count` bytes; false, taking nothing, when fewer are queued.
    bool Take(void* dest, size_t count) {
        if (GetSize() < count) return false;
        NoteHighWater();
        unsigned char* dst = static_cast<unsigned char*>(dest);
        while (count > 0) {
            Block* block = m_pFirst;
            size_t avail = block->used - block->readPos;
            size_t n = count < avail ? count : avail;
            std::memcpy(dst, block->data + block->readPos, n);
            dst += n;
            count -= n;
            Advance(n);
        }
        return true;
    }

    // Removes up to `count` bytes without copying them; returns how many were removed.
    size_t Skip(size_t count) {
        NoteHighWater();
        size_t done = 0;
        while (done < count && m_pFirst != nullptr) {
            size_t avail = m_pFirst->used - m_pFirst->readPos;
            if (avail == 0) break;
            size_t n = count - done < avail ? count - done : avail;
            Advance(n);
            done += n;
        }
        return done;
    }

    // The unread bytes of the first block (null and 0 when there are none).
    size_t Front(const unsigned char*& data) const {
        if (m_pFirst == nullptr) {
            data = nullptr;
            return 0;
        }
        data = m_pFirst->data + m_pFirst->readPos;
        return m_pFirst->used - m_pFirst->readPos;
    }

    // Describes the unread bytes, block by block, in up to `max` spans (each with `data` and
    // `size` members); returns how many were filled.
    template <class Span>
    size_t Gather(Span* spans, size_t max) const {
        size_t n = 0;
        for (const Block* block = m_pFirst; block != nullptr && n < max; block = block->next) {
            const size_t size = block->used - block->readPos;
            if (size == 0) break;
            spans[n].data = block->data + block->readPos;
            spans[n].size = size;
            ++n;
        }
        return n;
    }

    // Removes `count` bytes of the first block's unread bytes (count at most what Front gave).
    void ConsumeFront(size_t count) {
        NoteHighWater();
        if (m_pFirst != nullptr && count > 0) Advance(count);
    }

    // Drops bytes from the end so that only the first `keep` queued bytes remain (no-op when
    // fewer are queued). Used to take back a frame that could not be completed.
    void TruncateTo(size_t keep) {
        if (keep >= GetSize()) return;
        size_t end = keep + m_pFirst->readPos;  // offset from the start of the first block
        Block* block = m_pFirst;
        while (end > BlockSize) {
            end -= BlockSize;
            block = block->next;
        }
        Block* rest = block->next;
        block->next = nullptr;
        block->used = static_cast<uint32_t>(end);
        m_pLast = block;
        while (rest != nullptr) {
            Block* next = rest->next;
            --m_nBlocks;
            Recycle(rest);
            rest = next;
        }
        if (block->used == block->readPos) ResetHeader(block);
    }

    bool IsEmpty() const { return m_pFirst == nullptr || m_pFirst->used == m_pFirst->readPos; }
    size_t GetChunkCount() const { return m_nBlocks; }
    size_t GetMaxChunksUsed() const { return m_nMaxBlocks; }
    size_t GetSpareCount() const { return m_nSpares; }
    size_t GetSpareLimit() const { return m_nSpareLimit; }

    // Milliseconds since the first block received its first byte; 0 without bytes.
    uint32_t GetAge() const {
        if (m_pFirst == nullptr || m_pFirst->used == 0) return 0;
        return m_pClock->GetTickCount() - m_pFirst->arrivalTick;
    }

private:
    struct Block {
        Block* next;
        uint32_t used;
        uint32_t readPos;
        uint32_t arrivalTick;
        unsigned char data[BlockSize];
    };

    static void ResetHeader(Block* block) {
        block->next = nullptr;
        block->used = 0;
        block->readPos = 0;
        block->arrivalTick = 0;
    }

    static void FreeList(Block* block) {
        while (block != nullptr) {
            Block* next = block->next;
            delete block;
            block = next;
        }
    }

    void NoteHighWater() {
        if (m_nMaxBlocks < m_nBlocks) m_nMaxBlocks = m_nBlocks;
    }

    void AddBlock() {
        Block* block = m_pFirstSpare;
        if (block != nullptr) {
            m_pFirstSpare = block->next;
            if (m_pFirstSpare == nullptr) m_pLastSpare = nullptr;
            --m_nSpares;
        } else {
            block = new Block;
        }
        ResetHeader(block);
        if (m_pLast == nullptr) {
            m_pFirst = block;
        } else {
            m_pLast->next = block;
        }
        m_pLast = block;
        ++m_nBlocks;
    }

    // Moves the first block's read position on by `n`; an emptied first block is reset when it
    // is the only one, else unlinked and recycled.
    void Advance(size_t n) {
        Block* block = m_pFirst;
        block->readPos += static_cast<uint32_t>(n);
        if (block->readPos < block->used) return;
        if (block->next == nullptr) {
            ResetHeader(block);
            return;
        }
        m_pFirst = block->next;
        --m_nBlocks;
        Recycle(block);
    }

    void Recycle(Block* block) {
        if (m_nSpares < m_nSpareLimit && m_nSpares < m_nMaxBlocks) {
            ResetHeader(block);
            if (m_pLastSpare == nullptr) {
                m_pFirstSpare = block;
            } else {
                m_pLastSpare->next = block;
            }
            m_pLastSpare = block;
            ++m_nSpares;
        } else {
            delete block;
        }
    }

    Block* m_pFirst = nullptr;
    Block* m_pLast = nullptr;
    size_t m_nBlocks = 0;
    size_t m_nMaxBlocks = 2;
    Block* m_pFirstSpare = nullptr;
    Block* m_pLastSpare = nullptr;
    size_t m_nSpares = 0;
    size_t m_nSpareLimit;
    const IClock* m_pClock;
};

}  // namespace btl
