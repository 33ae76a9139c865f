#pragma once

// Streams through which objects turn into bytes and back, over the byte devices of
// QZMemDevices.h and QZFileDevices.h. They implement btl::IBTLOutStream and btl::IBTLInStream,
// so every object with a binary stream form can be written through them. Two encodings:
//
//   binary    each value as its bytes in memory order (little-endian), as every binary stream
//             of the system writes them: CBinaryOutputStream, CBinaryInputStream;
//   portable  the same bytes, each written as two upper-case hexadecimal characters, so the
//             result is printable text (a bool is the character 'T' or 'F'):
//             CPortableOutputStream, CPortableInputStream.
//
// A stream does not own its device; the device must outlive it. GetCount of an output stream
// is the number of value bytes put, not the number of characters written. A read beyond the
// end of the data throws btl::BTLBufferUnderrunException.
//
// An object travels through text this way:
//   qz::CMemStreamBuf buf;  qz::CPortableOutputStream out(buf);  object.Stream(out);
//   std::string text = buf.str();
//   qz::CMemStreamBuf src(text.data(), text.size());  qz::CPortableInputStream in(src);
//   copy.Stream(in);

#include <Brantel/BTLBinaryStream.h>

#include <cstddef>

namespace qz {

// A byte device: a reader, a writer or both (null for the one it lacks).
class IReadWriteDevice {
public:
    virtual btl::IBTLBinaryReader* GetReader() = 0;
    virtual btl::IBTLBinaryWriter* GetWriter() = 0;
    virtual ~IReadWriteDevice() = default;
};

class CBinaryOutputStream : public btl::BTLBinaryOutStream {
public:
    explicit CBinaryOutputStream(btl::IBTLBinaryWriter& writer) : BTLBinaryOutStream(&writer) {}
    explicit CBinaryOutputStream(btl::IBTLBinaryWriter* writer) : BTLBinaryOutStream(writer) {}
    explicit CBinaryOutputStream(IReadWriteDevice& device)
        : BTLBinaryOutStream(device.GetWriter()) {}
    explicit CBinaryOutputStream(IReadWriteDevice* device)
        : BTLBinaryOutStream(device->GetWriter()) {}
};

class CBinaryInputStream : public btl::BTLBinaryInStream {
public:
    explicit CBinaryInputStream(btl::IBTLBinaryReader* reader) : BTLBinaryInStream(reader) {}
};

namespace detail {

// The sink of the portable output stream: each byte becomes two hexadecimal characters, and
// each value reaches the writer in one Write.
class PortableHexWriter : public btl::TBTLBinaryWriter {
public:
    explicit PortableHexWriter(btl::IBTLBinaryWriter* writer) : m_pWriter(writer) {}
    void Write(const void* data, size_t count);

protected:
    btl::IBTLBinaryWriter* m_pWriter;
};

// The source of the portable input stream: two characters make one byte. A character other
// than '0'..'9' and 'A'..'F' counts as 255, without an error.
class PortableHexReader : public btl::TBTLBinaryReader {
public:
    explicit PortableHexReader(btl::IBTLBinaryReader* reader) : m_pReader(reader) {}
    void Read(void* dest, size_t count);
    size_t GetRemaining() const;

protected:
    btl::IBTLBinaryReader* m_pReader;
};

}  // namespace detail

class CPortableOutputStream : public btl::TBTLBinaryOutStream<detail::PortableHexWriter> {
public:
    explicit CPortableOutputStream(btl::IBTLBinaryWriter& writer) : TBTLBinaryOutStream(&writer) {}
    explicit CPortableOutputStream(btl::IBTLBinaryWriter* writer) : TBTLBinaryOutStream(writer) {}
    explicit CPortableOutputStream(IReadWriteDevice& device)
        : TBTLBinaryOutStream(device.GetWriter()) {}
    explicit CPortableOutputStream(IReadWriteDevice* device)
        : TBTLBinaryOutStream(device->GetWriter()) {}

    // 'T' for true, 'F' for false, as a character.
    void WriteBool(bool value) override { WriteChar(value ? 'T' : 'F'); }
};

class CPortableInputStream : public btl::TBTLBinaryInStream<detail::PortableHexReader> {
public:
    explicit CPortableInputStream(btl::IBTLBinaryReader* reader) : TBTLBinaryInStream(reader) {}
    explicit CPortableInputStream(IReadWriteDevice& device)
        : TBTLBinaryInStream(device.GetReader()) {}
    explicit CPortableInputStream(IReadWriteDevice* device)
        : TBTLBinaryInStream(device->GetReader()) {}

    // True exactly for the character 'T'.
    void ReadBool(bool& value) override {
        char c;
        ReadChar(c);
        value = c == 'T';
    }
};

}  // namespace qz
