#pragma once

// A growable vector of bits packed into 32-bit words, with set algebra, search and a binary
// stream form. Bit i is bit (i mod 32), counted from the least significant, of word i / 32.
//
// Bit values are 0 or 1: any other value throws btl::BTLBadBitException; an index at or beyond
// the size throws btl::BTLBadBitIndexException. Both are thrown before anything changes.
//
// The bits of the last word beyond the size are always kept clear, so the words written by
// Stream are canonical and the comparisons need no masking.
//
// Stream form: the number of bits (WriteSize, 8 bytes), the number of words (WriteSize,
// 8 bytes), then each word (WriteULong, 4 bytes). Reading checks the announced words against
// the bytes the stream holds before it allocates, and changes the vector only once every word
// has been read.

#include <Brantel/BTLException.h>
#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace btl {

class BTLBitVec : public IBTLPersist {
public:
    static constexpr std::size_t c_nBitsPerChunk = 32;
    static constexpr unsigned int c_nAllSetChunk = 0xFFFFFFFFu;
    // What the searches return when no bit qualifies.
    static constexpr std::size_t npos = SIZE_MAX;

    // A vector of `bits` bits, all set to value (0 or 1).
    explicit BTLBitVec(std::size_t bits = 0, unsigned int value = 0);
    BTLBitVec(const BTLBitVec&) = default;
    BTLBitVec& operator=(const BTLBitVec&) = default;
    BTLBitVec(BTLBitVec&&) noexcept = default;
    BTLBitVec& operator=(BTLBitVec&&) noexcept = default;
    ~BTLBitVec() = default;

    // Grows or shrinks to `bits`; new bits take value (0 or 1).
    void Resize(std::size_t bits, unsigned int value);
    std::size_t Size() const { return m_nSize; }

    unsigned int GetBit(std::size_t index) const;
    unsigned int operator[](std::size_t index) const { return GetBit(index); }
    void SetBit(std::size_t index, unsigned int value);
    void ClearBit(std::size_t index) { SetBit(index, 0); }
    void InvertBit(std::size_t index);
    void SetAll(unsigned int value);
    void ClearAll() { SetAll(0); }
    void InvertAll();

    // this |= other, over the bits both have.
    void Or(const BTLBitVec& other);
    BTLBitVec& operator|=(const BTLBitVec& other) {
        Or(other);
        return *this;
    }
    // this &= other; bits at and beyond the other's size are cleared. The size stays.
    void And(const BTLBitVec& other);
    BTLBitVec& operator&=(const BTLBitVec& other) {
        And(other);
        return *this;
    }
    // this ^= other, over the bits both have.
    void Xor(const BTLBitVec& other);
    BTLBitVec& operator^=(const BTLBitVec& other) {
        Xor(other);
        return *this;
    }
    // Clears every bit that is set in other.
    void RemoveMatches(const BTLBitVec& other);

    // Same size and same bits.
    bool operator==(const BTLBitVec& other) const;
    bool operator!=(const BTLBitVec& other) const { return !(*this == other); }
    // Every bit set in other is set in this.
    bool isSubset(const BTLBitVec& other) const;
    // Some bit is set in both.
    bool HasAnyMatchingSetBits(const BTLBitVec& other) const;

    std::size_t FindFirstSet() const { return FindFirstDiffering(0); }
    std::size_t FindFirstClear() const { return FindFirstDiffering(c_nAllSetChunk); }
    // FindFirstSet for 1, FindFirstClear for 0.
    std::size_t FindFirst(unsigned int value) const;

    // out becomes one character per bit from index 0: '1' or '0'.
    void Dump(std::string& out) const;

    void Stream(IBTLOutStream& out) const override;
    void Stream(IBTLInStream& in) override;

private:
    static std::size_t WordsFor(std::size_t bits) {
        return bits / c_nBitsPerChunk + (bits % c_nBitsPerChunk != 0 ? 1 : 0);
    }
    static unsigned int MaskFor(std::size_t bits) { return (1u << (bits % c_nBitsPerChunk)) - 1u; }
    static void CheckValue(unsigned int value);
    void CheckIndex(std::size_t index) const;
    void ClearSpareBits();
    std::size_t CommonWords(const BTLBitVec& other) const;
    std::size_t FindFirstDiffering(unsigned int pattern) const;

    std::vector<unsigned int> m_words;
    std::size_t m_nSize = 0;
    unsigned int m_nLastWordMask = 0;  // 0 when the last word is fully used
};

}  // namespace btl
