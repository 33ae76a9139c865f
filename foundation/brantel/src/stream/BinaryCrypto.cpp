#include "Brantel/BTLBinaryCrypto.h"

#include <cstring>

namespace btl {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;
constexpr unsigned char kMarker[8] = {'B', 'T', 'L', 'X', 0, 0, 0, 0};

uint32_t LoadLE(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

void XteaEncipherBlock(unsigned char block[8], const uint32_t key[4]) {
    uint32_t v0 = LoadLE(block);
    uint32_t v1 = LoadLE(block + 4);
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    StoreLE(block, v0);
    StoreLE(block + 4, v1);
}

void XteaDecipherBlock(unsigned char block[8], const uint32_t key[4]) {
    uint32_t v0 = LoadLE(block);
    uint32_t v1 = LoadLE(block + 4);
    uint32_t sum = kDelta * kCycles;
    for (int i = 0; i < kCycles; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    StoreLE(block, v0);
    StoreLE(block + 4, v1);
}

BTLBinaryCryptoWriter::BTLBinaryCryptoWriter(IBTLBinaryWriter* next, const uint32_t* key)
    : m_next(next), m_key(key) {}

void BTLBinaryCryptoWriter::Write(const void* data, std::size_t count) {
    if (!m_enabled) {
        m_next->Write(data, count);
        return;
    }
    if (m_firstBlockPending) {
        m_firstBlockPending = false;
        if (m_markerBlock) {
            unsigned char marker[8];
            std::memcpy(marker, kMarker, 8);
            XteaEncipherBlock(marker, m_key);
            m_next->Write(marker, 8);
        }
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const std::size_t k = count < 8 - m_fill ? count : 8 - m_fill;
        if (m_fill == 0 && k == 8) {
            unsigned char block[8];
            std::memcpy(block, bytes, 8);
            XteaEncipherBlock(block, m_key);
            m_next->Write(block, 8);
        } else {
            std::memcpy(m_block + m_fill, bytes, k);
            m_fill += k;
            if (m_fill == 8) {
                XteaEncipherBlock(m_block, m_key);
                m_next->Write(m_block, 8);
                m_fill = 0;
            }
        }
        bytes += k;
        count -= k;
    }
}

void BTLBinaryCryptoWriter::Flush() {
    if (m_fill == 0) return;
    std::memset(m_block + m_fill, 0, 8 - m_fill);
    XteaEncipherBlock(m_block, m_key);
    m_next->Write(m_block, 8);
    m_fill = 0;
}

void BTLBinaryCryptoWriter::BeginRun() {
    m_enabled = true;
    m_firstBlockPending = true;
    m_fill = 0;
}

BTLBinaryCryptoReader::BTLBinaryCryptoReader(IBTLBinaryReader* next, const uint32_t* key)
    : m_next(next), m_key(key) {}

void BTLBinaryCryptoReader::BeginRun() {
    m_enabled = true;
    m_firstBlockPending = m_markerBlock;
    m_position = 0;
}

void BTLBinaryCryptoReader::Read(void* dest, std::size_t count) {
    if (!m_enabled) {
        m_next->Read(dest, count);
        return;
    }
    if (m_firstBlockPending) {
        // The marker is read and dropped: its value is not checked.
        unsigned char marker[8];
        m_next->Read(marker, 8);
        m_firstBlockPending = false;
        m_position = 0;
    }
    auto* out = static_cast<unsigned char*>(dest);
    while (count > 0) {
        const std::size_t k = count < 8 - m_position ? count : 8 - m_position;
        if (m_position != 0) {
            std::memcpy(out, m_block + m_position, k);
            m_position += k;
        } else {
            m_next->Read(m_block, 8);
            XteaDecipherBlock(m_block, m_key);
            std::memcpy(out, m_block, k);
            m_position = k;
        }
        if (m_position == 8) m_position = 0;
        out += k;
        count -= k;
    }
}

}  // namespace btl
