#include <Brantel/BTLBinaryStream.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <PlexaroTesting/AllocationCounter.h>

#include "StreamTestSupport.h"

namespace {

using btltest::BufferIn;
using btltest::BufferOut;
using btltest::Bytes;
using btltest::OpaqueReader;
using btltest::OpaqueSource;

struct GoldenCase {
    const char* name;
    std::function<void(btl::IBTLOutStream&)> write;
    Bytes bytes;
    std::function<void(btl::IBTLInStream&)> readAndCheck;
};

std::vector<GoldenCase> GoldenCases() {
    return {
        {"bool true",
         [](auto& o) { o.WriteBool(true); },
         {0x01},
         [](auto& i) {
             bool v = false;
             i.ReadBool(v);
             EXPECT_TRUE(v);
         }},
        {"bool false",
         [](auto& o) { o.WriteBool(false); },
         {0x00},
         [](auto& i) {
             bool v = true;
             i.ReadBool(v);
             EXPECT_FALSE(v);
         }},
        {"char",
         [](auto& o) { o.WriteChar('A'); },
         {0x41},
         [](auto& i) {
             char v = 0;
             i.ReadChar(v);
             EXPECT_EQ(v, 'A');
         }},
        {"uchar",
         [](auto& o) { o.WriteUChar(0xAB); },
         {0xAB},
         [](auto& i) {
             unsigned char v = 0;
             i.ReadUChar(v);
             EXPECT_EQ(v, 0xAB);
         }},
        {"int -1",
         [](auto& o) { o.WriteInt(-1); },
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](auto& i) {
             std::int32_t v = 0;
             i.ReadInt(v);
             EXPECT_EQ(v, -1);
         }},
        {"uint",
         [](auto& o) { o.WriteUInt(0x01020304u); },
         {0x04, 0x03, 0x02, 0x01},
         [](auto& i) {
             std::uint32_t v = 0;
             i.ReadUInt(v);
             EXPECT_EQ(v, 0x01020304u);
         }},
        {"short",
         [](auto& o) { o.WriteShort(-2); },
         {0xFE, 0xFF},
         [](auto& i) {
             std::int16_t v = 0;
             i.ReadShort(v);
             EXPECT_EQ(v, -2);
         }},
        {"long",
         [](auto& o) { o.WriteLong(std::numeric_limits<std::int32_t>::min()); },
         {0x00, 0x00, 0x00, 0x80},
         [](auto& i) {
             std::int32_t v = 0;
             i.ReadLong(v);
             EXPECT_EQ(v, std::numeric_limits<std::int32_t>::min());
         }},
        {"ulong",
         [](auto& o) { o.WriteULong(0xDEADBEEFu); },
         {0xEF, 0xBE, 0xAD, 0xDE},
         [](auto& i) {
             std::uint32_t v = 0;
             i.ReadULong(v);
             EXPECT_EQ(v, 0xDEADBEEFu);
         }},
        {"ushort",
         [](auto& o) { o.WriteUShort(0x1234); },
         {0x34, 0x12},
         [](auto& i) {
             std::uint16_t v = 0;
             i.ReadUShort(v);
             EXPECT_EQ(v, 0x1234);
         }},
        {"double 1.0",
         [](auto& o) { o.WriteDouble(1.0); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F},
         [](auto& i) {
             double v = 0;
             i.ReadDouble(v);
             EXPECT_EQ(v, 1.0);
         }},
        {"int64",
         [](auto& o) { o.WriteInt64(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](auto& i) {
             std::int64_t v = 0;
             i.ReadInt64(v);
             EXPECT_EQ(v, -2);
         }},
        {"uint64",
         [](auto& o) { o.WriteUInt64(0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
         [](auto& i) {
             std::uint64_t v = 0;
             i.ReadUInt64(v);
             EXPECT_EQ(v, 0x0102030405060708ull);
         }},
        {"size",
         [](auto& o) { o.WriteSize(5); },
         {0x05, 0, 0, 0, 0, 0, 0, 0},
         [](auto& i) {
             std::size_t v = 0;
             i.ReadSize(v);
             EXPECT_EQ(v, 5u);
         }},
        {"bytes",
         [](auto& o) { o.WriteBytes("ab", 2); },
         {0x61, 0x62},
         [](auto& i) {
             char v[2] = {};
             i.ReadBytes(v, 2);
             EXPECT_EQ(std::string(v, 2), "ab");
         }},
        {"empty string",
         [](auto& o) { o << std::string(); },
         {0, 0, 0, 0},
         [](auto& i) {
             std::string v = "x";
             i >> v;
             EXPECT_EQ(v, "");
         }},
        {"string",
         [](auto& o) { o << std::string("hi"); },
         {0x02, 0, 0, 0, 0x68, 0x69},
         [](auto& i) {
             std::string v;
             i >> v;
             EXPECT_EQ(v, "hi");
         }},
        {"chained",
         [](auto& o) { o << std::string("a") << std::string("b"); },
         {0x01, 0, 0, 0, 0x61, 0x01, 0, 0, 0, 0x62},
         [](auto& i) {
             std::string a, b;
             i >> a >> b;
             EXPECT_EQ(a + b, "ab");
         }},
    };
}

TEST(BinaryStream, GoldenBytesEncodeAndDecodeThroughEveryStream) {
    for (const auto& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        BufferOut buffered;
        c.write(buffered);
        EXPECT_EQ(buffered.CopyBuffer(), c.bytes);
        EXPECT_EQ(buffered.GetCount(), c.bytes.size());
        EXPECT_FALSE(buffered.IsMeasureStream());

        btl::BTLBinaryMemoryWriter memory;
        btl::BTLBinaryOutStream viaWriter(&memory);
        c.write(viaWriter);
        EXPECT_EQ(memory.CopyBuffer(), c.bytes);
        EXPECT_EQ(viaWriter.GetCount(), c.bytes.size());

        btl::TBTLBinaryMeasureStream measureT;
        c.write(measureT);
        EXPECT_EQ(measureT.GetCount(), c.bytes.size());
        EXPECT_TRUE(measureT.IsMeasureStream());
        btl::BTLBinaryMeasureStream measure;
        c.write(measure);
        EXPECT_EQ(measure.GetCount(), c.bytes.size());
        EXPECT_TRUE(measure.IsMeasureStream());

        BufferIn in(c.bytes.data(), c.bytes.data() + c.bytes.size());
        c.readAndCheck(in);
        EXPECT_EQ(in.GetRemaining(), 0u);

        btl::BTLBinaryMemoryReader reader(c.bytes.data(), c.bytes.size());
        btl::BTLBinaryInStream viaReader(&reader);
        c.readAndCheck(viaReader);
        EXPECT_EQ(viaReader.GetRemaining(), 0u);

        btl::TBTLBinaryInStream<OpaqueSource> opaque(c.bytes);
        EXPECT_EQ(opaque.GetRemaining(), btl::c_nRemainingUnknown);
        c.readAndCheck(opaque);
    }
}

TEST(BinaryStream, OneByteShortThrowsUnderrunForEveryValue) {
    for (const auto& c : GoldenCases()) {
        if (c.bytes.size() <= 1 && std::string(c.name) != "bool true") continue;
        SCOPED_TRACE(c.name);
        BufferIn in(c.bytes.data(), c.bytes.data() + c.bytes.size() - 1);
        EXPECT_THROW(c.readAndCheck(in), btl::BTLBufferUnderrunException);
        Bytes copy(c.bytes.begin(), c.bytes.end() - 1);
        OpaqueReader opaque(copy);
        btl::BTLBinaryInStream viaReader(&opaque);
        EXPECT_THROW(c.readAndCheck(viaReader), btl::BTLBufferUnderrunException);
    }
}

TEST(BinaryStream, ShortReadLeavesDestinationAndPositionUnchanged) {
    const Bytes bytes = {1, 2, 3};
    BufferIn in(bytes.data(), bytes.data() + bytes.size());
    std::int32_t i = 77;
    EXPECT_THROW(in.ReadInt(i), btl::BTLBufferUnderrunException);
    EXPECT_EQ(i, 77);
    double d = 2.5;
    EXPECT_THROW(in.ReadDouble(d), btl::BTLBufferUnderrunException);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(in.GetPosition(), 0u);

    const Bytes shortText = {5, 0, 0, 0, 'a', 'b'};
    BufferIn textIn(shortText.data(), shortText.data() + shortText.size());
    std::string s = "kept";
    EXPECT_THROW(textIn >> s, btl::BTLBufferUnderrunException);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(textIn.GetPosition(), 4u);  // the length was taken, none of the text
}

TEST(BinaryStream, StringsAroundTheStackBufferSizeRoundTrip) {
    for (std::size_t size : {4095u, 4096u, 4097u, 200000u}) {
        SCOPED_TRACE(size);
        std::string text(size, '\0');
        for (std::size_t k = 0; k < size; ++k) text[k] = static_cast<char>(k * 7 + 1);
        BufferOut out;
        out << text;
        ASSERT_EQ(out.GetSize(), size + 4);
        std::string back;
        BufferIn in(out.GetData(), out.GetData() + out.GetSize());
        in >> back;
        EXPECT_EQ(back, text);
        // The same through a source that cannot tell its size, which reads in steps.
        std::string viaOpaque;
        const Bytes encoded = out.CopyBuffer();
        btl::TBTLBinaryInStream<OpaqueSource> opaque(encoded);
        opaque >> viaOpaque;
        EXPECT_EQ(viaOpaque, text);
    }
}

TEST(BinaryStream, HostileStringLengthThrowsWithoutLargeAllocation) {
    // A length of 4 GiB - 1 followed by a few bytes.
    const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
    {
        plexaro::testing::AllocationCounter probe;
        std::string s = "kept";
        BufferIn in(bytes.data(), bytes.data() + bytes.size());
        EXPECT_THROW(in >> s, btl::BTLBufferUnderrunException);
        EXPECT_EQ(s, "kept");
        EXPECT_LT(probe.LargestRequestBytes(), 4096u);
    }
    {
        plexaro::testing::AllocationCounter probe;
        std::string s = "kept";
        btl::TBTLBinaryInStream<OpaqueSource> in(bytes);
        EXPECT_THROW(in >> s, btl::BTLBufferUnderrunException);
        EXPECT_EQ(s, "kept");
        EXPECT_LE(probe.LargestRequestBytes(), 128u * 1024u);
    }
}

TEST(BinaryStream, MeasureStreamsTakeAddedCountsOthersIgnoreThem) {
    btl::TBTLBinaryMeasureStream measureT;
    measureT.WriteInt(1);
    measureT.AddMeasured(10);
    EXPECT_EQ(measureT.GetCount(), 14u);

    btl::BTLBinaryMeasureStream measure;
    measure.WriteDouble(1);
    measure.AddMeasured(3);
    // A writer chained in front of the measure stream hands it bytes through Write.
    btl::IBTLBinaryWriter& asWriter = measure;
    asWriter.Write("12345", 5);
    EXPECT_EQ(measure.GetCount(), 16u);

    BufferOut out;
    out.WriteInt(1);
    out.AddMeasured(10);
    EXPECT_EQ(out.GetCount(), 4u);
    EXPECT_EQ(out.GetSize(), 4u);
}

TEST(BinaryStream, AnyNonZeroBoolByteReadsAsTrue) {
    const Bytes bytes = {0x02};
    BufferIn in(bytes.data(), bytes.data() + 1);
    bool b = false;
    in.ReadBool(b);
    EXPECT_TRUE(b);
}

}  // namespace
