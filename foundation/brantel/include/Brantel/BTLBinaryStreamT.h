#pragma once

// Stream templates that put the binary stream interfaces over a byte sink or source chosen at
// compile time, so that each value's bytes go to the sink without a virtual call in between.
//
//   TBTLBinaryOutStream<W>  an IBTLOutStream over the sink W. The stream derives from W and
//                           forwards its constructor arguments to it. A sink provides
//                             void Write(const void* data, std::size_t count);  // takes all
//   TBTLBinaryInStream<R>   an IBTLInStream over the source R, built the same way. A source
//                           provides
//                             void Read(void* dest, std::size_t count);
//                               // all count bytes, or BTLBufferUnderrunException and nothing
//                             std::size_t GetRemaining() const;  // optional: bytes left, or
//                                                                // c_nRemainingUnknown
//   TBTLBinaryMeasureStream the out-stream over MeasureWriter: stores nothing, only counts.
//
// Sinks and sources of the library: TBTLBinaryWriterBuffer (a growable byte vector owned by the
// stream), MeasureWriter, TBTLBinaryReaderBuffer (a memory block with a read position). The
// queue sinks and sources of the message drivers plug in the same way.

#include <Brantel/BTLPersist.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace btl {

namespace detail {
// Copies with fixed sizes for the value widths: through IBTLBinaryWriter and IBTLBinaryReader
// the count is known only at run time, and a library memcpy call costs more than the copy.
inline void CopyBytes(void* target, const void* source, std::size_t count) {
    switch (count) {
        case 1:
            std::memcpy(target, source, 1);
            break;
        case 2:
            std::memcpy(target, source, 2);
            break;
        case 4:
            std::memcpy(target, source, 4);
            break;
        case 8:
            std::memcpy(target, source, 8);
            break;
        default:
            std::memcpy(target, source, count);
            break;
    }
}
}  // namespace detail

// Base of the byte sinks of TBTLBinaryOutStream (see the contract above).
struct TBTLBinaryWriter {};

// Base of the byte sources of TBTLBinaryInStream; a source that knows how many bytes are left
// hides GetRemaining with its own.
struct TBTLBinaryReader {
    std::size_t GetRemaining() const { return c_nRemainingUnknown; }
};

// A sink that stores nothing: the stream over it only adds up the byte counts.
struct MeasureWriter : TBTLBinaryWriter {
    static constexpr bool c_bMeasures = true;
    void Write(const void*, std::size_t) {}
};

// A sink that appends to a growable byte buffer owned by it; the owner reads GetData and
// GetSize afterwards. Appending copies the bytes once and grows the buffer geometrically. Its
// free room is the window that streams over it write into in place.
class TBTLBinaryWriterBuffer : public TBTLBinaryWriter {
public:
    TBTLBinaryWriterBuffer() = default;
    // Reserves room for a first message of the given size.
    explicit TBTLBinaryWriterBuffer(std::size_t reserve_bytes) { Reserve(reserve_bytes); }
    TBTLBinaryWriterBuffer(const TBTLBinaryWriterBuffer&) = delete;
    TBTLBinaryWriterBuffer& operator=(const TBTLBinaryWriterBuffer&) = delete;

    void Write(const void* data, std::size_t count) {
        if (count == 0) return;
        if (count > m_window.Room()) Reserve(GetSize() + count);
        detail::CopyBytes(m_window.put, data, count);
        m_window.put += count;
    }

    const unsigned char* GetData() const { return m_pBytes.get(); }
    std::size_t GetSize() const { return static_cast<std::size_t>(m_window.put - m_pBytes.get()); }
    std::vector<unsigned char> CopyBuffer() const {
        return std::vector<unsigned char>(m_pBytes.get(), m_window.put);
    }
    // Empties the buffer and keeps its storage for the next message.
    void ClearBuffer() { m_window.put = m_pBytes.get(); }

    BTLByteWindow* GetWindow() { return &m_window; }

private:
    void Reserve(std::size_t needed) {
        const std::size_t capacity = static_cast<std::size_t>(m_window.end - m_pBytes.get());
        if (needed <= capacity) return;
        const std::size_t size = GetSize();
        const std::size_t grown = std::max({needed, capacity * 2, std::size_t{64}});
        auto bytes = std::make_unique_for_overwrite<unsigned char[]>(grown);
        if (size != 0) std::memcpy(bytes.get(), m_pBytes.get(), size);
        m_pBytes = std::move(bytes);
        m_window.put = m_pBytes.get() + size;
        m_window.end = m_pBytes.get() + grown;
    }

    std::unique_ptr<unsigned char[]> m_pBytes;
    BTLByteWindow m_window;  // [end of the data, end of the storage)
};

// A source over a memory block [begin, end) that the caller keeps alive; reads advance a
// position and never pass the end. The unread bytes are the window that streams read in place.
class TBTLBinaryReaderBuffer : public TBTLBinaryReader {
public:
    TBTLBinaryReaderBuffer(const void* begin, const void* end)
        : m_pBegin(static_cast<const unsigned char*>(begin)),
          m_window{m_pBegin, static_cast<const unsigned char*>(end)} {}
    TBTLBinaryReaderBuffer(const TBTLBinaryReaderBuffer&) = delete;
    TBTLBinaryReaderBuffer& operator=(const TBTLBinaryReaderBuffer&) = delete;

    void Read(void* dest, std::size_t count) {
        if (count > m_window.Left()) throw BTLBufferUnderrunException();
        if (count != 0) detail::CopyBytes(dest, m_window.get, count);
        m_window.get += count;
    }
    std::size_t GetRemaining() const { return m_window.Left(); }
    std::size_t GetPosition() const { return static_cast<std::size_t>(m_window.get - m_pBegin); }

    BTLConstByteWindow* GetWindow() { return &m_window; }

private:
    const unsigned char* m_pBegin;
    BTLConstByteWindow m_window;
};

namespace detail {
template <class W>
constexpr bool IsMeasureSink() {
    if constexpr (requires { W::c_bMeasures; }) {
        return W::c_bMeasures;
    } else {
        return false;
    }
}
}  // namespace detail

template <class W>
class TBTLBinaryOutStream : public IBTLOutStream, public W {
public:
    template <class... Args>
    requires std::is_constructible_v<W, Args...>
    explicit TBTLBinaryOutStream(Args&&... args) : W(std::forward<Args>(args)...) {
        if constexpr (requires(W& w) { w.GetWindow(); }) {
            if (BTLByteWindow* window = W::GetWindow()) m_pWindow = window;
        }
    }
    TBTLBinaryOutStream(const TBTLBinaryOutStream&) = delete;
    TBTLBinaryOutStream& operator=(const TBTLBinaryOutStream&) = delete;

    void WriteBool(bool value) override { PutValue<unsigned char>(value ? 1 : 0); }
    void WriteChar(char value) override { PutValue(value); }
    void WriteUChar(unsigned char value) override { PutValue(value); }
    void WriteInt(std::int32_t value) override { PutValue(value); }
    void WriteUInt(std::uint32_t value) override { PutValue(value); }
    void WriteShort(std::int16_t value) override { PutValue(value); }
    void WriteLong(std::int32_t value) override { PutValue(value); }
    void WriteULong(std::uint32_t value) override { PutValue(value); }
    void WriteUShort(std::uint16_t value) override { PutValue(value); }
    void WriteDouble(double value) override { PutValue(value); }
    void WriteInt64(const std::int64_t& value) override { PutValue(value); }
    void WriteUInt64(const std::uint64_t& value) override { PutValue(value); }
    void WriteSize(std::size_t value) override { PutValue<std::uint64_t>(value); }
    void WriteBytes(const void* data, std::size_t count) override {
        if (count == 0) return;
        W::Write(data, count);
        m_nCount += count;
    }
    std::size_t GetCount() const override { return m_nCount + m_nWindowCount; }
    bool IsMeasureStream() const override { return detail::IsMeasureSink<W>(); }
    // A measure stream takes bytes that were counted elsewhere into its total.
    void AddMeasured(std::size_t count_bytes) override {
        if constexpr (detail::IsMeasureSink<W>()) m_nCount += count_bytes;
    }

    // Starts counting afresh (the sink keeps what it holds).
    void ResetCount() {
        m_nCount = 0;
        m_nWindowCount = 0;
    }

private:
    template <class V>
    void PutValue(V value) {
        W::Write(&value, sizeof value);
        m_nCount += sizeof value;
    }

    std::size_t m_nCount = 0;
};

using TBTLBinaryMeasureStream = TBTLBinaryOutStream<MeasureWriter>;

template <class R>
class TBTLBinaryInStream : public IBTLInStream, public R {
public:
    template <class... Args>
    requires std::is_constructible_v<R, Args...>
    explicit TBTLBinaryInStream(Args&&... args) : R(std::forward<Args>(args)...) {
        if constexpr (requires(R& r) { r.GetWindow(); }) {
            if (BTLConstByteWindow* window = R::GetWindow()) m_pGetWindow = window;
        }
    }
    TBTLBinaryInStream(const TBTLBinaryInStream&) = delete;
    TBTLBinaryInStream& operator=(const TBTLBinaryInStream&) = delete;

    void ReadBool(bool& value) override {
        unsigned char byte;
        R::Read(&byte, 1);
        value = byte != 0;
    }
    void ReadChar(char& value) override { Get(value); }
    void ReadUChar(unsigned char& value) override { Get(value); }
    void ReadInt(std::int32_t& value) override { Get(value); }
    void ReadUInt(std::uint32_t& value) override { Get(value); }
    void ReadShort(std::int16_t& value) override { Get(value); }
    void ReadLong(std::int32_t& value) override { Get(value); }
    void ReadULong(std::uint32_t& value) override { Get(value); }
    void ReadUShort(std::uint16_t& value) override { Get(value); }
    void ReadDouble(double& value) override { Get(value); }
    void ReadInt64(std::int64_t& value) override { Get(value); }
    void ReadUInt64(std::uint64_t& value) override { Get(value); }
    void ReadSize(std::size_t& value) override {
        std::uint64_t wide;
        R::Read(&wide, sizeof wide);
        value = static_cast<std::size_t>(wide);
    }
    void ReadBytes(void* dest, std::size_t count) override {
        if (count != 0) R::Read(dest, count);
    }
    std::size_t GetRemaining() const override {
        if constexpr (requires(const R& r) { r.GetRemaining(); }) {
            return R::GetRemaining();
        } else {
            return c_nRemainingUnknown;
        }
    }

private:
    // Reads into a local first, so a short source leaves the destination unchanged.
    template <class V>
    void Get(V& value) {
        V local;
        R::Read(&local, sizeof local);
        value = local;
    }
};

}  // namespace btl
