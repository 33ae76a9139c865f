#include "Brantel/BTLIpcMmapPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <cstdio>
#include <cstring>

#include "Brantel/BTLException.h"
#include "Brantel/BTLFileMapping.h"
#include "Brantel/BTLNamedObjects.h"

namespace btl {

namespace {

constexpr const char* c_szHeaderPrefix = "BTLIpcMmapPool-";
constexpr size_t c_nIdentityOffset = 0;
constexpr size_t c_nChunkCountOffset = 16;
constexpr size_t c_nChunkTableOffset = 32;
constexpr size_t c_nGuidBytes = 16;
static_assert(c_nChunkTableOffset + BTLIpcMmapPool::c_nMaxChunks * c_nGuidBytes <=
              BTLIpcMmapPool::c_cbHeaderSize);

void PutLE32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetLE32(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

BTLIpcMmapGuid NewGuid() {
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    const uint8_t* b = id.data;
    BTLIpcMmapGuid guid;
    guid.data1 = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                 static_cast<uint32_t>(b[2]) << 8 | b[3];
    guid.data2 = static_cast<uint16_t>(b[4] << 8 | b[5]);
    guid.data3 = static_cast<uint16_t>(b[6] << 8 | b[7]);
    std::memcpy(guid.data4, b + 8, sizeof guid.data4);
    return guid;
}

void StoreGuid(unsigned char* out, const BTLIpcMmapGuid& guid) {
    PutLE32(out, guid.data1);
    out[4] = static_cast<unsigned char>(guid.data2);
    out[5] = static_cast<unsigned char>(guid.data2 >> 8);
    out[6] = static_cast<unsigned char>(guid.data3);
    out[7] = static_cast<unsigned char>(guid.data3 >> 8);
    std::memcpy(out + 8, guid.data4, sizeof guid.data4);
}

BTLIpcMmapGuid LoadGuid(const unsigned char* in) {
    BTLIpcMmapGuid guid;
    guid.data1 = GetLE32(in);
    guid.data2 = static_cast<uint16_t>(in[4] | in[5] << 8);
    guid.data3 = static_cast<uint16_t>(in[6] | in[7] << 8);
    std::memcpy(guid.data4, in + 8, sizeof guid.data4);
    return guid;
}

}  // namespace

struct BTLIpcMmapPool::Chunk {
    BTLFileMapping mapping;
    unsigned char* view = nullptr;

    ~Chunk() { mapping.UnmapView(); }
};

BTLIpcMmapPool::BTLIpcMmapPool(size_t blockSize)
    : m_nBlockSize(blockSize), m_nBlocksPerChunk(c_cbChunkSize / blockSize) {}

BTLIpcMmapPool::~BTLIpcMmapPool() {
    try {
        Close();
    } catch (...) {
    }
}

uint32_t BTLIpcMmapPool::headerChunkCount() const {
    return GetLE32(m_pHeader + c_nChunkCountOffset);
}

void BTLIpcMmapPool::uuidToStdString(const BTLIpcMmapGuid& guid, std::string& text) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  guid.data1, guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    text = buffer;
}

void BTLIpcMmapPool::takeOverStaleHeader(const std::string& headerName) {
    BTLFileMapping stale;
    try {
        stale.Open(kFileMapAllAccess, false, headerName.c_str());
    } catch (const BTLFileMappingException&) {
        return;  // nothing left behind
    }
    if (stale.GetSize() >= c_cbHeaderSize) {
        auto* old = static_cast<unsigned char*>(stale.MapView(kFileMapAllAccess));
        // Openers of the old pool find it gone at their next Resolve.
        StoreGuid(old + c_nIdentityOffset, NewGuid());
        const uint32_t count = std::min(GetLE32(old + c_nChunkCountOffset), c_nMaxChunks);
        std::string chunkName;
        for (uint32_t i = 0; i < count; ++i) {
            uuidToStdString(LoadGuid(old + c_nChunkTableOffset + i * c_nGuidBytes), chunkName);
            shm_unlink(NamedObjectShmName(BTLNamedKind::eSection, chunkName.c_str()).c_str());
        }
        stale.UnmapView();
    }
    shm_unlink(NamedObjectShmName(BTLNamedKind::eSection, headerName.c_str()).c_str());
}

void BTLIpcMmapPool::Create(const std::string& name) {
    Close();
    m_eMode = eModeCreated;
    m_strName = name;
    const std::string headerName = c_szHeaderPrefix + name;
    try {
        takeOverStaleHeader(headerName);
        m_headerMapping = std::make_unique<BTLFileMapping>();
        m_headerMapping->Create(kInvalidHandle, nullptr, kPageReadWrite, 0,
                                static_cast<uint32_t>(c_cbHeaderSize), headerName.c_str(), false);
        m_pHeader = static_cast<unsigned char*>(m_headerMapping->MapView(kFileMapAllAccess));
        m_identity = NewGuid();
        StoreGuid(m_pHeader + c_nIdentityOffset, m_identity);
        PutLE32(m_pHeader + c_nChunkCountOffset, 0);
        std::memset(m_pHeader + c_nChunkTableOffset, 0, c_cbHeaderSize - c_nChunkTableOffset);
        m_nChunksMapped = 0;
        m_nBlocksHandedOut = 0;
        allocNextChunk();
    } catch (const BTLFileMappingException& e) {
        Close();
        throw BTLIpcMmapPoolResourceException(e.what());
    } catch (...) {
        Close();
        throw;
    }
}

void BTLIpcMmapPool::Open(const std::string& name) {
    Close();
    m_eMode = eModeOpened;
    m_strName = name;
    const std::string headerName = c_szHeaderPrefix + name;
    m_headerMapping = std::make_unique<BTLFileMapping>();
    try {
        m_headerMapping->Open(kFileMapRead, false, headerName.c_str());
    } catch (const BTLFileMappingException& e) {
        Close();
        throw BTLIpcMmapPoolNotAvailable(e.what());
    }
    try {
        if (m_headerMapping->GetSize() < c_cbHeaderSize) throw BTLFMapViewException(EINVAL);
        m_pHeader = static_cast<unsigned char*>(m_headerMapping->MapView(kFileMapRead));
    } catch (const BTLFileMappingException& e) {
        Close();
        throw BTLIpcMmapPoolResourceException(e.what());
    }
    m_nChunksMapped = 0;
    m_identity = LoadGuid(m_pHeader + c_nIdentityOffset);
    try {
        mapUnmappedChunks();
    } catch (...) {
        Close();
        throw;
    }
}

void BTLIpcMmapPool::allocNextChunk() {
    const uint32_t count = headerChunkCount();
    if (count >= c_nMaxChunks) {
        throw BTLIpcMmapPoolResourceException("shared memory pool table full");
    }
    const BTLIpcMmapGuid guid = NewGuid();
    std::string chunkName;
    uuidToStdString(guid, chunkName);
    auto chunk = std::make_unique<Chunk>();
    chunk->mapping.Create(kInvalidHandle, nullptr, kPageReadWrite, 0,
                          static_cast<uint32_t>(c_cbChunkSize), chunkName.c_str(), false);
    chunk->view = static_cast<unsigned char*>(chunk->mapping.MapView(kFileMapAllAccess));
    m_chunks.push_back(std::move(chunk));
    StoreGuid(m_pHeader + c_nChunkTableOffset + count * c_nGuidBytes, guid);
    ++m_nChunksMapped;
    PutLE32(m_pHeader + c_nChunkCountOffset, count + 1);
}

void BTLIpcMmapPool::mapUnmappedChunks() {
    const uint32_t count = headerChunkCount();
    // The header is the creator's; a count that cannot be right means the pool is not the one
    // this object opened.
    if (count > c_nMaxChunks || count < m_nChunksMapped) throw BTLIpcMmapPoolNotAvailable();
    std::string chunkName;
    while (m_nChunksMapped < count) {
        uuidToStdString(LoadGuid(m_pHeader + c_nChunkTableOffset + m_nChunksMapped * c_nGuidBytes),
                        chunkName);
        auto chunk = std::make_unique<Chunk>();
        try {
            chunk->mapping.Open(kFileMapRead, false, chunkName.c_str());
        } catch (const BTLFileMappingException& e) {
            throw BTLIpcMmapPoolNotAvailable(e.what());
        }
        try {
            if (chunk->mapping.GetSize() < c_cbChunkSize) throw BTLFMapViewException(EINVAL);
            chunk->view = static_cast<unsigned char*>(chunk->mapping.MapView(kFileMapRead));
        } catch (const BTLFileMappingException& e) {
            throw BTLIpcMmapPoolResourceException(e.what());
        }
        m_chunks.push_back(std::move(chunk));
        ++m_nChunksMapped;
    }
}

BTLIpcMmapRef BTLIpcMmapPool::Reserve() {
    if (m_eMode != eModeCreated) {
        throw BTLIpcMmapPoolResourceException("the pool was not created by this object");
    }
    if (!m_freeHead.IsNull()) {
        const BTLIpcMmapRef result = m_freeHead;
        m_freeHead = BTLIpcMmapRef(GetLE32(static_cast<unsigned char*>(Resolve(result))));
        return result;
    }
    if (m_nBlocksHandedOut >= m_nBlocksPerChunk) {
        try {
            allocNextChunk();
        } catch (const BTLFileMappingException& e) {
            throw BTLIpcMmapPoolResourceException(e.what());
        }
        m_nBlocksHandedOut = 0;
    }
    const BTLIpcMmapRef result(static_cast<uint16_t>(m_nChunksMapped),
                               static_cast<uint16_t>(m_nBlocksHandedOut));
    ++m_nBlocksHandedOut;
    return result;
}

void* BTLIpcMmapPool::Resolve(const BTLIpcMmapRef& ref) {
    if (ref.IsNull()) return nullptr;
    if (m_eMode == eModeOpened) {
        if (!(LoadGuid(m_pHeader + c_nIdentityOffset) == m_identity)) {
            throw BTLIpcMmapPoolNotAvailable();
        }
        mapUnmappedChunks();
    }
    if (ref.GetChunk() > m_nChunksMapped || ref.GetBlock() >= m_nBlocksPerChunk) {
        throw BTLIpcMmapPoolResourceException("invalid block reference");
    }
    return m_chunks[ref.GetChunk() - 1]->view + ref.GetBlock() * m_nBlockSize;
}

void BTLIpcMmapPool::Recycle(BTLIpcMmapRef& ref) {
    if (ref.IsNull()) return;
    if (m_eMode != eModeCreated) {
        throw BTLIpcMmapPoolResourceException("the pool was not created by this object");
    }
    PutLE32(static_cast<unsigned char*>(Resolve(ref)), m_freeHead.GetValue());
    m_freeHead = ref;
    ref.SetNull();
}

void BTLIpcMmapPool::Close() {
    // The new identity goes in first, so that no opener takes the pool for alive while its
    // chunks are being removed.
    if (m_eMode == eModeCreated && m_pHeader != nullptr) {
        StoreGuid(m_pHeader + c_nIdentityOffset, NewGuid());
    }
    m_chunks.clear();
    if (m_headerMapping) m_headerMapping->UnmapView();
    m_headerMapping.reset();
    m_pHeader = nullptr;
    m_freeHead.SetNull();
    m_nChunksMapped = 0;
    m_nBlocksHandedOut = 0;
    m_identity = BTLIpcMmapGuid();
    m_eMode = eModeNone;
}

}  // namespace btl
