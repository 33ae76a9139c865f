// The stream form of a QZString: its length as an unsigned 64-bit number, then its bytes.

#include <cstring>
#include <memory>
#include <string>

#include "Brantel/BTLPersist.h"
#include "Strandel/QZString.h"

namespace qz {

namespace {

// Lengths up to this many bytes are read through a buffer on the stack.
constexpr size_t kStackBufferBytes = 4096;

void PutBytes(btl::IBTLOutStream& out, const char* s, size_t n) {
    const uint64_t length = n;
    out.WriteUInt64(length);
    out.WriteBytes(s, n);
}

}  // namespace

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const QZString& s) {
    PutBytes(out, s.data(), s.length());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const char* const& s) {
    PutBytes(out, s, std::strlen(s));
    return out;
}

btl::IBTLOutStream& PutLPCSTR(btl::IBTLOutStream& out, const char* const& s, size_t max) {
    PutBytes(out, s, strnlen(s, max));
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, QZString& s) {
    uint64_t length = 0;
    in.ReadUInt64(length);
    if (length <= kStackBufferBytes) {
        char buffer[kStackBufferBytes];
        in.ReadBytes(buffer, length);
        s = QZString(buffer, length);
        return in;
    }
    // The length came from outside: the bytes are read (and checked against what the stream
    // holds) before the string is built.
    std::string bytes;
    btl::ReadStringBytes(in, length, bytes);
    s = QZString(bytes.data(), bytes.size());
    return in;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, QZString*& p) {
    QZString read;
    in >> read;
    p = std::make_unique<QZString>(read).release();
    return in;
}

}  // namespace qz
