#pragma once

// Helpers for tests of types that stream: encode into bytes, decode from bytes.

#include <Brantel/BTLBinaryStreamT.h>

#include <vector>

namespace btltest {

using Bytes = std::vector<unsigned char>;
using BufferOut = btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer>;
using BufferIn = btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer>;

inline Bytes Encode(const btl::IBTLPersist& object) {
    BufferOut out;
    object.Stream(out);
    return out.GetBuffer();
}

inline void Decode(const Bytes& bytes, btl::IBTLPersist& object) {
    BufferIn in(bytes.data(), bytes.data() + bytes.size());
    object.Stream(in);
}

}  // namespace btltest
