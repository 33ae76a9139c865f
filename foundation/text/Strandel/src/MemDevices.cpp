#include <algorithm>
#include <cstring>

#include "Brantel/BTLLogging.h"
#include "Strandel/QZMemDevices.h"

namespace qz {

// CMemWriter --------------------------------------------------------------------------------

CMemWriter::CMemWriter() : m_bytes(1, 0) {}

CMemWriter::CMemWriter(size_t n) : m_bytes(1, 0) {
    m_bytes.reserve(n + 1);
}

CMemWriter::CMemWriter(const void* p, size_t n) : m_bytes(1, 0) {
    m_bytes.reserve(n + 1);
    Write(p, n);
}

void CMemWriter::Write(const void* p, size_t n) {
    if (n == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(p);
    const size_t needed = m_bytes.size() + n;
    if (needed > m_bytes.capacity()) {
        m_bytes.reserve(std::max(m_bytes.capacity() + m_bytes.capacity() / 2, needed));
    }
    // The terminator is overwritten by the first byte and written again behind the last.
    m_bytes.back() = bytes[0];
    m_bytes.insert(m_bytes.end(), bytes + 1, bytes + n);
    m_bytes.push_back(0);
}

// CMemReader --------------------------------------------------------------------------------

CMemReader::CMemReader(const unsigned char* p, size_t n, bool owns)
    : m_data(p), m_size(n), m_owns(owns) {}

CMemReader::CMemReader(const std::vector<unsigned char>& v)
    : m_data(v.data()), m_size(v.size()), m_owns(false) {}

CMemReader::CMemReader(const CMemReader& other)
    : m_data(other.m_data), m_size(other.m_size), m_position(other.m_position), m_owns(false) {}

CMemReader& CMemReader::operator=(const CMemReader& other) {
    if (this == &other) return *this;
    if (m_owns) delete[] m_data;
    m_data = other.m_data;
    m_size = other.m_size;
    m_position = other.m_position;
    m_owns = false;
    return *this;
}

CMemReader::~CMemReader() {
    if (m_owns) delete[] m_data;
}

void CMemReader::Read(void* p, size_t n) {
    if (n > m_size - m_position) {
        btl::LogErr(
            "CMemReader Read failure - attempt to read %zu bytes from position %zu of %zu byte "
            "buffer",
            n, m_position, m_size);
        throw btl::BTLBufferUnderrunException();
    }
    if (n > 0) std::memcpy(p, m_data + m_position, n);
    m_position += n;
}

// CMemStreamBuf -----------------------------------------------------------------------------

CMemStreamBuf::CMemStreamBuf(const char* p, size_t n)
    : m_reader(std::make_unique<CMemReader>(reinterpret_cast<const unsigned char*>(p), n, false)) {}

CMemStreamBuf::CMemStreamBuf(char* p, size_t n) : CMemStreamBuf(static_cast<const char*>(p), n) {}

CMemStreamBuf::CMemStreamBuf(size_t initial, size_t, size_t)
    : m_writer(std::make_unique<CMemWriter>(initial)) {}

// GAIpcStreamBuf ----------------------------------------------------------------------------

GAIpcStreamBuf::GAIpcStreamBuf(char* p, int n)
    : m_data(p), m_length(n > 0 ? static_cast<size_t>(n) : 0), m_capacity(m_length) {}

void GAIpcStreamBuf::Write(const void* p, size_t n) {
    if (!m_data) {
        m_capacity = n < 8 ? 16 : 2 * n;
        m_data = std::make_unique_for_overwrite<char[]>(m_capacity);
    } else if (m_length + n > m_capacity) {
        m_capacity = (m_capacity + n) * 3 / 2;
        auto data = std::make_unique_for_overwrite<char[]>(m_capacity);
        if (m_length > 0) std::memcpy(data.get(), m_data.get(), m_length);
        m_data = std::move(data);
    }
    if (n > 0) std::memcpy(m_data.get() + m_length, p, n);
    m_length += n;
}

void GAIpcStreamBuf::Read(void* p, size_t n) {
    if (n > m_length - m_readPosition) throw btl::BTLBufferUnderrunException();
    if (n > 0) std::memcpy(p, m_data.get() + m_readPosition, n);
    m_readPosition += n;
}

}  // namespace qz
