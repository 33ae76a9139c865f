#include "PLXPageStripEngine/GCBitVec.h"

#include <algorithm>

void GCBitVec::SetBit(uint64_t i, int on) {
    const uint32_t mask = 1u << (i % 32);
    if (on)
        m_words[i / 32] |= mask;
    else
        m_words[i / 32] &= ~mask;
}

int GCBitVec::TestBit(uint64_t i) const {
    return (m_words[i / 32] >> (i % 32)) & 1u ? 1 : 0;
}

namespace {
// Bits lo..hi (0..31, lo <= hi) of one word.
uint32_t WordMask(uint64_t lo, uint64_t hi) {
    const uint32_t upper = hi == 31 ? 0xFFFFFFFFu : ((1u << (hi + 1)) - 1u);
    return upper & ~((1u << lo) - 1u);
}
}  // namespace

void GCBitVec::SetBitRange(uint64_t first, uint64_t last, int on) {
    if (first > last) return;
    const uint64_t fw = first / 32, lw = last / 32;
    auto apply = [&](uint64_t w, uint32_t mask) {
        if (on)
            m_words[w] |= mask;
        else
            m_words[w] &= ~mask;
    };
    if (fw == lw) {
        apply(fw, WordMask(first % 32, last % 32));
        return;
    }
    apply(fw, WordMask(first % 32, 31));
    for (uint64_t w = fw + 1; w < lw; ++w) apply(w, 0xFFFFFFFFu);
    apply(lw, WordMask(0, last % 32));
}

int GCBitVec::IsAnyOverlap(const GCBitVec& other) const {
    const size_t n = std::min(m_words.size(), other.m_words.size());
    for (size_t w = 0; w < n; ++w)
        if (m_words[w] & other.m_words[w]) return 1;
    return 0;
}

int GCBitVec::TestBitRange(uint64_t first, uint64_t last) const {
    // Word by word over the range, as a mask vector would, without building one.
    if (first > last) return 0;
    const uint64_t fw = first / 32;
    const uint64_t lw = std::min<uint64_t>(last / 32, m_words.empty() ? 0 : m_words.size() - 1);
    if (m_words.empty() || fw >= m_words.size()) return 0;
    for (uint64_t w = fw; w <= lw; ++w) {
        const uint64_t lo = w == fw ? first % 32 : 0;
        const uint64_t hi = w == last / 32 ? last % 32 : 31;
        if (m_words[w] & WordMask(lo, hi)) return 1;
    }
    return 0;
}
