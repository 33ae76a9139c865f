#pragma once

// GCBitVec: a fixed-length vector of bits held in 32-bit words. Bit i is bit (i mod 32),
// least significant first, of word (i div 32). The page deltas use it for dirty column ranges.
//
// SetBit, ClearBit, TestBit and SetBitRange expect indices below 32 times the word count and
// first <= last; they do not check them (callers check their ranges first). TestBitRange counts
// bits beyond the vector as clear.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class GCBitVec {
public:
    GCBitVec() = default;
    // ceil(bits / 32) words, all clear.
    explicit GCBitVec(uint64_t bits) : m_words((bits + 31) / 32, 0u) {}

    bool operator==(const GCBitVec& other) const { return m_words == other.m_words; }

    void SetBit(uint64_t i, int on);
    void ClearBit(uint64_t i) { SetBit(i, 0); }
    int TestBit(uint64_t i) const;
    // Sets (or clears) bits first to last inclusive; nothing when first > last.
    void SetBitRange(uint64_t first, uint64_t last, int on);
    void ClearBitRange(uint64_t first, uint64_t last) { SetBitRange(first, last, 0); }
    // 1 when some bit is set in both, compared over the smaller word count.
    int IsAnyOverlap(const GCBitVec& other) const;
    // 1 when some bit from first to last inclusive is set.
    int TestBitRange(uint64_t first, uint64_t last) const;

    void ClearAll() { std::fill(m_words.begin(), m_words.end(), 0u); }
    uint64_t GetWordCount() const { return m_words.size(); }
    const uint32_t* GetWords() const { return m_words.data(); }

private:
    std::vector<uint32_t> m_words;
};
