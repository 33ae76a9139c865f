#pragma once

// Byte devices in memory: a growing writer, a reader over existing bytes, the device that holds
// one of them (CMemStreamBuf) and the growing message buffer (GAIpcStreamBuf). None of them
// locks; each belongs to one thread at a time.

#include <cstddef>
#include <memory>
#include <vector>

#include "Strandel/QZStreams.h"

namespace qz {

// Appends to a growable vector that always holds the bytes written followed by one zero byte,
// so its data is zero-terminated text when the bytes are text.
class CMemWriter : public btl::IBTLBinaryWriter {
public:
    CMemWriter();
    // Empty, with room for n bytes and the terminator.
    explicit CMemWriter(size_t n);
    // Holds a copy of the n bytes at p.
    CMemWriter(const void* p, size_t n);
    CMemWriter(const CMemWriter&) = default;
    CMemWriter& operator=(const CMemWriter&) = default;

    void Write(const void* p, size_t n) override;
    // The first byte written (zero-terminated) and the number of bytes written.
    const unsigned char* GetData() const { return m_bytes.data(); }
    size_t GetSize() const { return m_bytes.size() - 1; }

private:
    std::vector<unsigned char> m_bytes;
};

// Reads bytes in memory from a position that only moves forward. A read of more bytes than
// remain logs "CMemReader Read failure - attempt to read ..." and throws
// btl::BTLBufferUnderrunException.
class CMemReader : public btl::IBTLBinaryReader {
public:
    // Reads the n bytes at p. With `owns`, the reader frees them (allocated with new[]) when it
    // is destroyed.
    CMemReader(const unsigned char* p, size_t n, bool owns);
    // Reads the vector's bytes; the vector must outlive the reader unchanged.
    explicit CMemReader(const std::vector<unsigned char>& v);
    // Reads the same bytes from the same position; a copy never owns them.
    CMemReader(const CMemReader& other);
    CMemReader& operator=(const CMemReader& other);
    ~CMemReader();

    void Read(void* p, size_t n) override;
    size_t GetRemaining() const override { return m_size - m_position; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_owns;
};

// A memory device for either reading existing bytes or writing new ones, fixed at
// construction.
class CMemStreamBuf : public IReadWriteDevice {
public:
    // Reads the n bytes at p (not owned; they must outlive the buffer).
    CMemStreamBuf(const char* p, size_t n);
    CMemStreamBuf(char* p, size_t n);
    // Writes, with room for `initial` bytes; the other two arguments have no effect.
    explicit CMemStreamBuf(size_t initial = 1024, size_t = 0, size_t = 0);

    btl::IBTLBinaryReader* GetReader() override { return m_reader.get(); }
    btl::IBTLBinaryWriter* GetWriter() override { return m_writer.get(); }

    // Writing buffers only: the bytes written, zero-terminated, and their number.
    const char* str() const { return reinterpret_cast<const char*>(m_writer->GetData()); }
    size_t out_waiting() const { return m_writer->GetSize(); }

private:
    std::unique_ptr<CMemReader> m_reader;
    std::unique_ptr<CMemWriter> m_writer;
};

// A growable buffer for one message: written in full, then read. Reading beyond what was
// written throws btl::BTLBufferUnderrunException and changes nothing.
class GAIpcStreamBuf : public btl::IBTLBinaryReader, public btl::IBTLBinaryWriter {
public:
    GAIpcStreamBuf() = default;
    // Takes ownership of the n bytes at p (allocated with new[]) as its content.
    GAIpcStreamBuf(char* p, int n);
    GAIpcStreamBuf(const GAIpcStreamBuf&) = delete;
    GAIpcStreamBuf& operator=(const GAIpcStreamBuf&) = delete;
    ~GAIpcStreamBuf() = default;

    void Write(const void* p, size_t n) override;
    void Read(void* p, size_t n) override;
    size_t GetRemaining() const override { return m_length - m_readPosition; }

    // The bytes not yet read.
    size_t out_waiting() const { return m_length - m_readPosition; }
    // Starts reading from the beginning again.
    void forward() { m_readPosition = 0; }
    // The buffer (null before the first write).
    char* str() const { return m_data.get(); }
    size_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_length = 0;
    size_t m_capacity = 0;
    size_t m_readPosition = 0;
};

}  // namespace qz
