#pragma once

// Helpers for tests of types that stream: encode into bytes, decode from bytes.

#include <Brantel/BTLBinaryStreamT.h>

#include <cstring>
#include <vector>

namespace btltest {

using Bytes = std::vector<unsigned char>;
using BufferOut = btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer>;
using BufferIn = btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer>;

inline Bytes Encode(const btl::IBTLPersist& object) {
    BufferOut out;
    object.Stream(out);
    return out.CopyBuffer();
}

inline void Decode(const Bytes& bytes, btl::IBTLPersist& object) {
    BufferIn in(bytes.data(), bytes.data() + bytes.size());
    object.Stream(in);
}

// A reader that cannot tell how many bytes it holds, as a socket or a pipe would be.
class OpaqueReader : public btl::IBTLBinaryReader {
public:
    explicit OpaqueReader(const Bytes& bytes) : m_bytes(bytes) {}
    void Read(void* dest, std::size_t count) override {
        if (count > m_bytes.size() - m_pos) throw btl::BTLBufferUnderrunException();
        std::memcpy(dest, m_bytes.data() + m_pos, count);
        m_pos += count;
    }

private:
    const Bytes& m_bytes;
    std::size_t m_pos = 0;
};

// A source for the stream template without GetRemaining.
struct OpaqueSource {
    explicit OpaqueSource(const Bytes& bytes) : reader(bytes) {}
    void Read(void* dest, std::size_t count) { reader.Read(dest, count); }
    OpaqueReader reader;
};

}  // namespace btltest
