// The stream form of std::string: a 32-bit length, then the bytes.

#include <Brantel/BTLPersist.h>

#include <algorithm>
#include <cstring>

namespace btl {

namespace {
// Lengths up to this many bytes are read through a buffer on the stack.
constexpr std::size_t c_nStackBufferBytes = 4096;
// Where a source cannot tell how many bytes it holds, a long string is read in steps of at
// least this size, so storage grows with the bytes that really arrive.
constexpr std::size_t c_nUnknownSourceStepBytes = 64 * 1024;
}  // namespace

IBTLOutStream& operator<<(IBTLOutStream& out, const std::string& text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    if (unsigned char* room = out.ReserveRoom(sizeof length + length)) {
        std::memcpy(room, &length, sizeof length);
        std::memcpy(room + sizeof length, text.data(), length);
        out.CommitRoom(sizeof length + length);
        return out;
    }
    out.PutRaw(length);
    out.PutBytes(text.data(), length);
    return out;
}

IBTLInStream& operator>>(IBTLInStream& in, std::string& text) {
    std::uint32_t length = 0;
    in.GetRaw(length);
    // A string that lies whole in the source's window is taken from it directly.
    if (const unsigned char* bytes = in.PeekBytes(length)) {
        text.assign(reinterpret_cast<const char*>(bytes), length);
        in.SkipPeeked(length);
        return in;
    }
    ReadStringBytes(in, length, text);
    return in;
}

void ReadStringBytes(IBTLInStream& in, std::size_t count, std::string& text) {
    if (count == 0) {
        text.clear();
        return;
    }
    CheckRemaining(in, count);
    if (in.GetRemaining() != c_nRemainingUnknown) {
        // The bytes are known to be there: read straight into the string.
        text.resize(count);
        in.ReadBytes(text.data(), count);
        return;
    }
    if (count <= c_nStackBufferBytes) {
        char buffer[c_nStackBufferBytes];
        in.ReadBytes(buffer, count);
        text.assign(buffer, count);
        return;
    }
    // Doubling steps keep the copying linear while a hostile length costs at most twice the
    // bytes actually delivered.
    std::string read;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t step = std::min(count - done, std::max(c_nUnknownSourceStepBytes, done));
        read.resize(done + step);
        in.ReadBytes(read.data() + done, step);
        done += step;
    }
    text = std::move(read);
}

}  // namespace btl
