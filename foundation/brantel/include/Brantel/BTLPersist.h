#pragma once

// The binary stream encoding of every message body and persistence file, and the interfaces of
// the objects that stream themselves.
//
// Encoding: values follow one another with no alignment, padding, type tags or separators;
// every multi-byte number is little-endian; a double is the IEEE 754 binary64 value; a bool is
// one byte, 1 for true and 0 for false. The widths are fixed by the operation, never by the
// platform: `long`-sized values of the wire are 32 bits, sizes are 64 bits.
//
// A reader reads exactly the sequence the writer wrote. Every read either delivers all its
// bytes or throws btl::BTLBufferUnderrunException.

#include <Brantel/BTLException.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace btl {

static_assert(std::endian::native == std::endian::little,
              "the binary stream encoding copies native little-endian bytes");
static_assert(sizeof(double) == 8 && sizeof(std::size_t) == 8,
              "the binary stream encoding needs 8-byte doubles and sizes");

// What an in-stream answers to GetRemaining when its source cannot tell how many bytes are left.
inline constexpr std::size_t c_nRemainingUnknown = SIZE_MAX;

// The abstract binary output stream. Each typed write appends the value's bytes in the width
// named beside it; GetCount is the number of bytes written through this stream so far.
class IBTLOutStream {
public:
    virtual void WriteBool(bool value) = 0;                            // 1 byte, 0 or 1
    virtual void WriteChar(char value) = 0;                            // 1 byte
    virtual void WriteUChar(unsigned char value) = 0;                  // 1 byte
    virtual void WriteInt(std::int32_t value) = 0;                     // 4 bytes
    virtual void WriteUInt(std::uint32_t value) = 0;                   // 4 bytes
    virtual void WriteShort(std::int16_t value) = 0;                   // 2 bytes
    virtual void WriteLong(std::int32_t value) = 0;                    // 4 bytes
    virtual void WriteULong(std::uint32_t value) = 0;                  // 4 bytes
    virtual void WriteUShort(std::uint16_t value) = 0;                 // 2 bytes
    virtual void WriteDouble(double value) = 0;                        // 8 bytes
    virtual void WriteInt64(const std::int64_t& value) = 0;            // 8 bytes
    virtual void WriteUInt64(const std::uint64_t& value) = 0;          // 8 bytes
    virtual void WriteSize(std::size_t value) = 0;                     // 8 bytes
    virtual void WriteBytes(const void* data, std::size_t count) = 0;  // count raw bytes
    virtual std::size_t GetCount() const = 0;
    // True only for the streams that measure (store nothing and only count).
    virtual bool IsMeasureStream() const = 0;
    // Adds bytes to a measure stream's total without writing them; does nothing elsewhere.
    virtual void AddMeasured(std::size_t count_bytes) {}
    virtual ~IBTLOutStream() = default;
};

// The abstract binary input stream: the reads mirror the writes of IBTLOutStream, width for
// width. A read that cannot be satisfied throws btl::BTLBufferUnderrunException; the typed reads
// leave their destination unchanged when they throw.
class IBTLInStream {
public:
    virtual void ReadBool(bool& value) = 0;  // any non-zero byte reads as true
    virtual void ReadChar(char& value) = 0;
    virtual void ReadUChar(unsigned char& value) = 0;
    virtual void ReadInt(std::int32_t& value) = 0;
    virtual void ReadUInt(std::uint32_t& value) = 0;
    virtual void ReadShort(std::int16_t& value) = 0;
    virtual void ReadLong(std::int32_t& value) = 0;
    virtual void ReadULong(std::uint32_t& value) = 0;
    virtual void ReadUShort(std::uint16_t& value) = 0;
    virtual void ReadDouble(double& value) = 0;
    virtual void ReadInt64(std::int64_t& value) = 0;
    virtual void ReadUInt64(std::uint64_t& value) = 0;
    virtual void ReadSize(std::size_t& value) = 0;
    virtual void ReadBytes(void* dest, std::size_t count) = 0;
    // The number of bytes still readable, or c_nRemainingUnknown. Readers of counts and lengths
    // check them against it before they allocate (see CheckRemaining), so it must never be less
    // than what the reads can get; a source that only knows an upper bound may answer that.
    virtual std::size_t GetRemaining() const { return c_nRemainingUnknown; }

protected:
    IBTLInStream() = default;
    IBTLInStream(const IBTLInStream&) = default;
    IBTLInStream& operator=(const IBTLInStream&) = default;
    ~IBTLInStream() = default;
};

// An object with a binary stream form. Its out-Stream must write the same bytes every time it
// runs on an unchanged object: the message drivers stream a message twice, once to measure it.
class IBTLPersist {
public:
    virtual void Stream(IBTLOutStream& out) const = 0;
    virtual void Stream(IBTLInStream& in) = 0;

protected:
    IBTLPersist() = default;
    IBTLPersist(const IBTLPersist&) = default;
    IBTLPersist& operator=(const IBTLPersist&) = default;
    ~IBTLPersist() = default;
};

// A message that travels on a link, framed under the id GetMsgId returns.
class IBTLIpcMsg : public IBTLPersist {
public:
    virtual std::uint32_t GetMsgId() const = 0;

protected:
    IBTLIpcMsg() = default;
    IBTLIpcMsg(const IBTLIpcMsg&) = default;
    IBTLIpcMsg& operator=(const IBTLIpcMsg&) = default;
    ~IBTLIpcMsg() = default;
};

// A byte sink: Write takes all the bytes.
class IBTLBinaryWriter {
public:
    virtual void Write(const void* data, std::size_t count) = 0;

protected:
    IBTLBinaryWriter() = default;
    IBTLBinaryWriter(const IBTLBinaryWriter&) = default;
    IBTLBinaryWriter& operator=(const IBTLBinaryWriter&) = default;
    ~IBTLBinaryWriter() = default;
};

// A byte source: Read delivers exactly count bytes or throws btl::BTLBufferUnderrunException.
// GetRemaining tells how many bytes are left (or an upper bound) when the source knows.
class IBTLBinaryReader {
public:
    virtual void Read(void* dest, std::size_t count) = 0;
    virtual std::size_t GetRemaining() const { return c_nRemainingUnknown; }

protected:
    IBTLBinaryReader() = default;
    IBTLBinaryReader(const IBTLBinaryReader&) = default;
    IBTLBinaryReader& operator=(const IBTLBinaryReader&) = default;
    ~IBTLBinaryReader() = default;
};

// Throws btl::BTLBufferUnderrunException, before anything is allocated, when a count read from
// the stream announces more elements than the bytes left could hold at bytesEach (at least 1)
// bytes per element. Passes when the stream cannot tell what is left; readers of such streams
// grow their storage as the bytes arrive instead of trusting the count.
inline void CheckRemaining(const IBTLInStream& in, std::uint64_t count, std::size_t bytesEach = 1) {
    const std::size_t remaining = in.GetRemaining();
    if (remaining == c_nRemainingUnknown) return;
    if (bytesEach == 0) bytesEach = 1;
    if (count > remaining / bytesEach) throw BTLBufferUnderrunException();
}

// A std::string streams as its length (WriteUInt, 32 bits) and then its bytes, unconverted and
// without a terminator. Reading replaces the string's content; a length beyond the bytes the
// stream holds throws btl::BTLBufferUnderrunException before anything is allocated or changed.
IBTLOutStream& operator<<(IBTLOutStream& out, const std::string& text);
IBTLInStream& operator>>(IBTLInStream& in, std::string& text);

// Reads count raw bytes into text, replacing its content. Storage is checked against
// the bytes the stream holds, or, where it cannot tell, grows as the bytes arrive, so a hostile
// length allocates no more than the bytes actually present.
void ReadStringBytes(IBTLInStream& in, std::size_t count, std::string& text);

}  // namespace btl
