#include <Brantel/BTLBitVec.h>

#include <algorithm>
#include <bit>

namespace btl {

namespace {
// Words reserved ahead of those actually read from a stream that cannot tell its size.
constexpr std::size_t c_nStreamReserveWords = 4096;
}  // namespace

BTLBitVec::BTLBitVec(std::size_t bits, unsigned int value) {
    Resize(bits, value);
}

void BTLBitVec::CheckValue(unsigned int value) {
    if (value > 1) throw BTLBadBitException();
}

void BTLBitVec::CheckIndex(std::size_t index) const {
    if (index >= m_nSize) throw BTLBadBitIndexException();
}

void BTLBitVec::ClearSpareBits() {
    if (m_nLastWordMask != 0) m_words.back() &= m_nLastWordMask;
}

std::size_t BTLBitVec::CommonWords(const BTLBitVec& other) const {
    return std::min(m_words.size(), other.m_words.size());
}

void BTLBitVec::Resize(std::size_t bits, unsigned int value) {
    CheckValue(value);
    const unsigned int fill = value != 0 ? c_nAllSetChunk : 0u;
    // The spare bits of a partly used last word become new bits when growing.
    if (bits > m_nSize && m_nLastWordMask != 0 && value != 0) m_words.back() |= ~m_nLastWordMask;
    m_words.resize(WordsFor(bits), fill);
    m_nSize = bits;
    m_nLastWordMask = MaskFor(bits);
    ClearSpareBits();
}

unsigned int BTLBitVec::GetBit(std::size_t index) const {
    CheckIndex(index);
    return (m_words[index / c_nBitsPerChunk] >> (index % c_nBitsPerChunk)) & 1u;
}

void BTLBitVec::SetBit(std::size_t index, unsigned int value) {
    CheckIndex(index);
    CheckValue(value);
    const unsigned int bit = 1u << (index % c_nBitsPerChunk);
    unsigned int& word = m_words[index / c_nBitsPerChunk];
    word = value != 0 ? (word | bit) : (word & ~bit);
}

void BTLBitVec::InvertBit(std::size_t index) {
    CheckIndex(index);
    m_words[index / c_nBitsPerChunk] ^= 1u << (index % c_nBitsPerChunk);
}

void BTLBitVec::SetAll(unsigned int value) {
    CheckValue(value);
    std::fill(m_words.begin(), m_words.end(), value != 0 ? c_nAllSetChunk : 0u);
    ClearSpareBits();
}

void BTLBitVec::InvertAll() {
    for (unsigned int& word : m_words) word = ~word;
    ClearSpareBits();
}

// The other vector's spare bits are clear, so no bit beyond its size can leak in; bits beyond
// this vector's size are cleared afterwards.
void BTLBitVec::Or(const BTLBitVec& other) {
    const std::size_t common = CommonWords(other);
    for (std::size_t k = 0; k < common; ++k) m_words[k] |= other.m_words[k];
    ClearSpareBits();
}

void BTLBitVec::Xor(const BTLBitVec& other) {
    const std::size_t common = CommonWords(other);
    for (std::size_t k = 0; k < common; ++k) m_words[k] ^= other.m_words[k];
    ClearSpareBits();
}

void BTLBitVec::RemoveMatches(const BTLBitVec& other) {
    const std::size_t common = CommonWords(other);
    for (std::size_t k = 0; k < common; ++k) m_words[k] &= ~other.m_words[k];
}

void BTLBitVec::And(const BTLBitVec& other) {
    const std::size_t common = CommonWords(other);
    for (std::size_t k = 0; k < common; ++k) m_words[k] &= other.m_words[k];
    // Bits from the other's size upwards: those in the last common word were cleared by its
    // clear spare bits; the words beyond it are cleared here.
    std::fill(m_words.begin() + static_cast<std::ptrdiff_t>(common), m_words.end(), 0u);
}

bool BTLBitVec::operator==(const BTLBitVec& other) const {
    return m_nSize == other.m_nSize && m_words == other.m_words;
}

bool BTLBitVec::isSubset(const BTLBitVec& other) const {
    const std::size_t common = CommonWords(other);
    for (std::size_t k = 0; k < common; ++k) {
        if ((other.m_words[k] & m_words[k]) != other.m_words[k]) return false;
    }
    for (std::size_t k = common; k < other.m_words.size(); ++k) {
        if (other.m_words[k] != 0) return false;
    }
    return true;
}

bool BTLBitVec::HasAnyMatchingSetBits(const BTLBitVec& other) const {
    const std::size_t common = CommonWords(other);
    for (std::size_t k = 0; k < common; ++k) {
        if ((other.m_words[k] & m_words[k]) != 0) return true;
    }
    return false;
}

std::size_t BTLBitVec::FindFirst(unsigned int value) const {
    CheckValue(value);
    return value != 0 ? FindFirstSet() : FindFirstClear();
}

std::size_t BTLBitVec::FindFirstDiffering(unsigned int pattern) const {
    const auto found = std::find_if(m_words.begin(), m_words.end(),
                                    [pattern](unsigned int word) { return word != pattern; });
    if (found == m_words.end()) return npos;
    const std::size_t index = static_cast<std::size_t>(found - m_words.begin());
    unsigned int word = *found;
    // Spare bits of a partly used last word count as equal to the pattern.
    if (index + 1 == m_words.size() && m_nLastWordMask != 0) {
        word = (word & m_nLastWordMask) | (pattern & ~m_nLastWordMask);
        if (word == pattern) return npos;
    }
    return index * c_nBitsPerChunk + static_cast<std::size_t>(std::countr_zero(word ^ pattern));
}

void BTLBitVec::Dump(std::string& out) const {
    out.assign(m_nSize, '0');
    for (std::size_t k = 0; k < m_nSize; ++k) {
        if ((m_words[k / c_nBitsPerChunk] >> (k % c_nBitsPerChunk)) & 1u) out[k] = '1';
    }
}

void BTLBitVec::Stream(IBTLOutStream& out) const {
    out.WriteSize(m_nSize);
    out.WriteSize(m_words.size());
    for (unsigned int word : m_words) out.WriteULong(word);
}

void BTLBitVec::Stream(IBTLInStream& in) {
    std::size_t bits = 0;
    std::size_t announcedWords = 0;
    in.ReadSize(bits);
    in.ReadSize(announcedWords);  // the bit count alone decides, as it always has
    const std::size_t wordCount = WordsFor(bits);
    CheckRemaining(in, wordCount, sizeof(std::uint32_t));

    std::vector<unsigned int> words;
    words.reserve(std::min(wordCount, c_nStreamReserveWords));
    for (std::size_t k = 0; k < wordCount; ++k) {
        std::uint32_t word = 0;
        in.ReadULong(word);
        words.push_back(word);
    }
    m_words = std::move(words);
    m_nSize = bits;
    m_nLastWordMask = MaskFor(bits);
    ClearSpareBits();
}

}  // namespace btl
