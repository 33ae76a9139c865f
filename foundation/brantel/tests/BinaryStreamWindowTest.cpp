// The fast path of the binary streams: values copied straight into a memory sink's free room and
// out of a memory source's unread bytes give the same bytes, counts and failures as the
// virtual writes and reads, whether the window has room, runs out mid-stream or is absent.

#include <Brantel/BTLBinaryStream.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StreamTestSupport.h"

namespace {

using btltest::Bytes;

// One run of mixed values, written either through the virtual calls or the fast path.
void WriteMixed(btl::IBTLOutStream& out, bool fast) {
    const std::string text = "window";
    for (std::int32_t k = 0; k < 40; ++k) {
        if (fast) {
            out.PutRaw(k);
            out.PutRaw<std::uint64_t>(0x0102030405060708ull * static_cast<std::uint64_t>(k));
            out.PutRaw(0.25 * k);
            out.PutRaw<unsigned char>(k % 2 == 0 ? 1 : 0);
            if (unsigned char* room = out.ReserveRoom(3)) {
                std::memcpy(room, "abc", 3);
                out.CommitRoom(3);
            } else {
                out.PutBytes("abc", 3);
            }
            out.PutBytes(nullptr, 0);
        } else {
            out.WriteInt(k);
            out.WriteUInt64(0x0102030405060708ull * static_cast<std::uint64_t>(k));
            out.WriteDouble(0.25 * k);
            out.WriteBool(k % 2 == 0);
            out.WriteBytes("abc", 3);
        }
        out << text;
    }
}

// A writer without a window: every fast call takes the virtual path.
class PlainWriter : public btl::IBTLBinaryWriter {
public:
    void Write(const void* data, std::size_t count) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }
    Bytes m_bytes;
};

TEST(BinaryStreamWindow, FastWritesGiveTheBytesAndCountOfVirtualWrites) {
    btl::BTLBinaryMemoryWriter reference;
    btl::BTLBinaryOutStream slow(&reference);
    WriteMixed(slow, false);

    // An empty memory writer grows while the stream writes: the window follows it.
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream fast(&memory);
    WriteMixed(fast, true);
    EXPECT_EQ(memory.CopyBuffer(), reference.CopyBuffer());
    EXPECT_EQ(fast.GetCount(), slow.GetCount());
    EXPECT_EQ(fast.GetCount(), memory.GetSize());

    // Mixed within one stream, and counted from a reset.
    fast.ResetCount();
    fast.WriteInt(1);
    fast.PutRaw<std::int16_t>(2);
    EXPECT_EQ(fast.GetCount(), 6u);

    PlainWriter plain;
    btl::BTLBinaryOutStream noWindow(&plain);
    WriteMixed(noWindow, true);
    EXPECT_EQ(plain.m_bytes, reference.CopyBuffer());
    EXPECT_EQ(noWindow.GetCount(), slow.GetCount());

    btltest::BufferOut buffer;
    WriteMixed(buffer, true);
    EXPECT_EQ(buffer.CopyBuffer(), reference.CopyBuffer());

    btl::BTLBinaryMeasureStream measure;
    WriteMixed(measure, true);
    EXPECT_EQ(measure.GetCount(), reference.GetSize());
}

TEST(BinaryStreamWindow, TwoStreamsOverOneWriterKeepTheirOwnCounts) {
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream first(&memory);
    btl::BTLBinaryOutStream second(&memory);
    first.PutRaw<std::int32_t>(1);
    second.PutRaw<std::int64_t>(2);
    for (int k = 0; k < 100; ++k) second.PutRaw<std::int32_t>(k);  // grows the buffer
    first.PutRaw<std::int32_t>(3);
    EXPECT_EQ(first.GetCount(), 8u);
    EXPECT_EQ(second.GetCount(), 408u);
    EXPECT_EQ(memory.GetSize(), 416u);
}

TEST(BinaryStreamWindow, FastReadsMatchVirtualReadsAndFailCleanly) {
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    WriteMixed(out, false);
    const Bytes bytes = memory.CopyBuffer();

    auto readAll = [](btl::IBTLInStream& in) {
        for (std::int32_t k = 0; k < 40; ++k) {
            std::int32_t number = -1;
            std::uint64_t wide = 0;
            double real = 0;
            unsigned char flag = 9;
            unsigned char abc[3] = {};
            std::string text;
            in.GetRaw(number);
            in.GetRaw(wide);
            in.GetRaw(real);
            in.GetRaw(flag);
            if (const unsigned char* peeked = in.PeekBytes(3)) {
                std::memcpy(abc, peeked, 3);
                in.SkipPeeked(3);
            } else {
                in.GetBytes(abc, 3);
            }
            in >> text;
            ASSERT_EQ(number, k);
            ASSERT_EQ(wide, 0x0102030405060708ull * static_cast<std::uint64_t>(k));
            ASSERT_EQ(real, 0.25 * k);
            ASSERT_EQ(flag, k % 2 == 0 ? 1 : 0);
            ASSERT_EQ(std::memcmp(abc, "abc", 3), 0);
            ASSERT_EQ(text, "window");
        }
        EXPECT_TRUE(in.GetRemaining() == 0 || in.GetRemaining() == btl::c_nRemainingUnknown);
    };
    btl::BTLBinaryMemoryReader source(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&source);
    readAll(in);
    EXPECT_EQ(source.GetRemaining(), 0u);

    btltest::OpaqueReader opaque(bytes);  // no window: the virtual reads
    btl::BTLBinaryInStream noWindow(&opaque);
    readAll(noWindow);

    // A value longer than what is left throws and leaves its destination as it was.
    const unsigned char three[3] = {1, 2, 3};
    btl::BTLBinaryMemoryReader shortSource(three, sizeof three);
    btl::BTLBinaryInStream shortIn(&shortSource);
    std::int32_t untouched = 42;
    EXPECT_EQ(shortIn.PeekBytes(4), nullptr);
    EXPECT_THROW(shortIn.GetRaw(untouched), btl::BTLBufferUnderrunException);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(shortSource.GetRemaining(), 3u);
    std::string text = "kept";
    EXPECT_THROW(shortIn >> text, btl::BTLBufferUnderrunException);
}

}  // namespace
