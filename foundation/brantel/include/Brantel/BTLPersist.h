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
#include <cstring>
#include <string>
#include <type_traits>

namespace btl {

static_assert(std::endian::native == std::endian::little,
              "the binary stream encoding copies native little-endian bytes");
static_assert(sizeof(double) == 8 && sizeof(std::size_t) == 8,
              "the binary stream encoding needs 8-byte doubles and sizes");

// What an in-stream answers to GetRemaining when its source cannot tell how many bytes are left.
inline constexpr std::size_t c_nRemainingUnknown = SIZE_MAX;

// Contiguous bytes that a sink offers for writing in place: the free room [put, end) of its
// buffer or current block. The sink owns the window and keeps it current; a stream over the
// sink copies values straight into it and moves `put` on.
struct BTLByteWindow {
    unsigned char* put = nullptr;
    unsigned char* end = nullptr;
    std::size_t Room() const { return static_cast<std::size_t>(end - put); }
};

// Contiguous bytes that a source offers for reading in place: its unread bytes [get, end) in
// its buffer or current block. The source owns the window and keeps it current.
struct BTLConstByteWindow {
    const unsigned char* get = nullptr;
    const unsigned char* end = nullptr;
    std::size_t Left() const { return static_cast<std::size_t>(end - get); }
};

// The abstract binary output stream. Each typed write appends the value's bytes in the width
// named beside it; GetCount is the number of bytes written through this stream so far.
//
// Besides the virtual writes, a stream whose sink offers a window (a memory buffer) has a fast
// path without a virtual call: PutBytes and PutRaw copy a value into the window when it has room
// and take the virtual WriteBytes otherwise (at the end of a block, or for a sink without a
// window), so the bytes on the stream are the same either way. ReserveRoom hands out the room
// for a value to be encoded in place.
class IBTLOutStream {
public:
    IBTLOutStream() = default;
    IBTLOutStream(const IBTLOutStream&) = delete;
    IBTLOutStream& operator=(const IBTLOutStream&) = delete;

    void PutBytes(const void* data, std::size_t count) {
        BTLByteWindow& window = *m_pWindow;
        // count - 1 sends an empty write (which may carry a null pointer) to the slow path.
        if (count - 1 < window.Room()) {
            std::memcpy(window.put, data, count);
            window.put += count;
            m_nWindowCount += count;
        } else {
            WriteBytes(data, count);
        }
    }
    // A number in its little-endian stream form (the width of T).
    template <class T>
    requires std::is_arithmetic_v<T>
    void PutRaw(T value) {
        PutBytes(&value, sizeof value);
    }
    // The room for exactly `count` bytes at the stream's position, or null when the window is
    // shorter (write the bytes with PutBytes then). The caller fills all `count` bytes and then
    // calls CommitRoom(count) before any other write.
    unsigned char* ReserveRoom(std::size_t count) {
        return count <= m_pWindow->Room() ? m_pWindow->put : nullptr;
    }
    void CommitRoom(std::size_t count) {
        m_pWindow->put += count;
        m_nWindowCount += count;
    }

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

protected:
    // The sink's window (not owned), or the stream's own empty one.
    BTLByteWindow* m_pWindow = &m_noWindow;
    // Bytes written through the window; part of GetCount.
    std::size_t m_nWindowCount = 0;

private:
    BTLByteWindow m_noWindow;
};

// The abstract binary input stream: the reads mirror the writes of IBTLOutStream, width for
// width. A read that cannot be satisfied throws btl::BTLBufferUnderrunException; the typed reads
// leave their destination unchanged when they throw.
//
// As on the out-stream, a stream whose source offers a window (a memory block) has a fast path
// without a virtual call: GetBytes and GetRaw copy out of the window when it holds the whole
// value and take the virtual ReadBytes otherwise. PeekBytes shows a value's bytes in place.
class IBTLInStream {
public:
    void GetBytes(void* dest, std::size_t count) {
        BTLConstByteWindow& window = *m_pGetWindow;
        if (count - 1 < window.Left()) {
            std::memcpy(dest, window.get, count);
            window.get += count;
        } else {
            ReadBytes(dest, count);
        }
    }
    template <class T>
    requires std::is_arithmetic_v<T>
    void GetRaw(T& value) {
        T local;
        GetBytes(&local, sizeof local);
        value = local;
    }
    // The next `count` bytes in place, or null when the window holds fewer (read them with
    // GetBytes then). SkipPeeked(count) consumes them.
    const unsigned char* PeekBytes(std::size_t count) const {
        return count <= m_pGetWindow->Left() ? m_pGetWindow->get : nullptr;
    }
    void SkipPeeked(std::size_t count) { m_pGetWindow->get += count; }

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
    IBTLInStream(const IBTLInStream&) = delete;
    IBTLInStream& operator=(const IBTLInStream&) = delete;
    ~IBTLInStream() = default;

    // The source's window (not owned), or the stream's own empty one.
    BTLConstByteWindow* m_pGetWindow = &m_noGetWindow;

private:
    BTLConstByteWindow m_noGetWindow;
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
    // The writer's window for streams that write in place, or null (the default) when it has
    // none. Valid for the writer's lifetime; its bytes count as written once `put` passes them.
    virtual BTLByteWindow* GetWindow() { return nullptr; }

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
    // The reader's window for streams that read in place, or null (the default). Valid for the
    // reader's lifetime; bytes count as read once `get` passes them.
    virtual BTLConstByteWindow* GetWindow() { return nullptr; }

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
