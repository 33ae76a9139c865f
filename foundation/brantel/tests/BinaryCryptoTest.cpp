#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Brantel/BTLBinaryCrypto.h"
#include "Brantel/BTLBinaryFileWriter.h"
#include "Brantel/BTLBinaryStream.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLBinaryCryptoReader;
using btl::BTLBinaryCryptoWriter;
using btl::BTLBinaryMemoryReader;
using btl::BTLBinaryMemoryWriter;

namespace {

const uint32_t kKey[4] = {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};

std::string Bytes(const BTLBinaryMemoryWriter& w) {
    return std::string(reinterpret_cast<const char*>(w.GetData()), w.GetSize());
}

TEST(BinaryCryptoTest, XteaMatchesTheReferenceVector) {
    // Plaintext halves 0x41424344 and 0x45464748 encipher to 0x497DF3D0 and 0x72612CB5.
    unsigned char block[8] = {0x44, 0x43, 0x42, 0x41, 0x48, 0x47, 0x46, 0x45};
    btl::XteaEncipherBlock(block, kKey);
    const unsigned char expected[8] = {0xD0, 0xF3, 0x7D, 0x49, 0xB5, 0x2C, 0x61, 0x72};
    EXPECT_EQ(std::memcmp(block, expected, 8), 0);
    btl::XteaDecipherBlock(block, kKey);
    EXPECT_EQ(std::memcmp(block, "DCBAHGFE", 8), 0);
}

TEST(BinaryCryptoTest, RunLengthsCountMarkerAndPadding) {
    const struct {
        size_t bytes;
        bool write;
        size_t before;  // written before Flush
        size_t after;   // written after Flush
    } cases[] = {
        {0, false, 0, 0},  // no Write at all: not even the marker
        {0, true, 8, 8},   // an empty Write: the marker only
        {8, true, 16, 16}, {9, true, 16, 24}, {7, true, 8, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        BTLBinaryMemoryWriter sink;
        BTLBinaryCryptoWriter writer(&sink, kKey);
        const std::string data(c.bytes, 'd');
        if (c.write) writer.Write(data.data(), data.size());
        EXPECT_EQ(sink.GetSize(), c.before);
        writer.Flush();
        EXPECT_EQ(sink.GetSize(), c.after);
        writer.Flush();  // nothing more: the block is empty
        EXPECT_EQ(sink.GetSize(), c.after);
    }

    // Sizing a run before writing it: the cipher writer in front of a measure stream.
    btl::BTLBinaryMeasureStream measure;
    BTLBinaryCryptoWriter sizing(&measure, kKey);
    sizing.Write("0123456789", 10);
    sizing.Flush();
    EXPECT_EQ(measure.GetCount(), 24u);
}

TEST(BinaryCryptoTest, PiecesGiveTheSameRunAsOneWrite) {
    std::string data(16, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    BTLBinaryMemoryWriter whole;
    BTLBinaryCryptoWriter one(&whole, kKey);
    one.Write(data.data(), 16);
    one.Flush();
    BTLBinaryMemoryWriter pieces;
    BTLBinaryCryptoWriter many(&pieces, kKey);
    many.Write(data.data(), 1);
    many.Write(data.data() + 1, 3);
    many.Write(data.data() + 4, 12);
    many.Flush();
    EXPECT_EQ(Bytes(whole), Bytes(pieces));
    EXPECT_EQ(whole.GetSize(), 24u);
    EXPECT_EQ(Bytes(whole).find(data.substr(0, 8)), std::string::npos);  // not in the clear
}

TEST(BinaryCryptoTest, RecordsRoundTripThroughStreamsWithClearHeaders) {
    BTLBinaryMemoryWriter sink;
    BTLBinaryCryptoWriter writer(&sink, kKey);
    btl::BTLBinaryOutStream out(&writer);
    writer.SetEnabled(false);
    out.WriteUInt(0xCAFEF00D);  // a clear header before the enciphered body
    writer.BeginRun();
    out << std::string("an audit event body of some length");
    out.WriteInt64(-42);
    out.WriteDouble(2.5);
    writer.Flush();
    const std::string bytes = Bytes(sink);
    EXPECT_EQ((bytes.size() - 4) % 8, 0u);

    // Read back in pieces of every size; the padding of the last block is simply not read.
    {
        BTLBinaryMemoryReader source(bytes.data(), bytes.size());
        BTLBinaryCryptoReader reader(&source, kKey);
        btl::BTLBinaryInStream in(&reader);
        reader.SetEnabled(false);
        uint32_t header = 0;
        in.ReadUInt(header);
        EXPECT_EQ(header, 0xCAFEF00Du);
        reader.BeginRun();
        std::string body;
        in >> body;
        int64_t number = 0;
        double real = 0;
        in.ReadInt64(number);
        in.ReadDouble(real);
        reader.EndRun();
        EXPECT_EQ(body, "an audit event body of some length");
        EXPECT_EQ(number, -42);
        EXPECT_EQ(real, 2.5);
    }
    for (size_t piece = 1; piece <= 17; ++piece) {
        BTLBinaryMemoryReader source(bytes.data() + 4, bytes.size() - 4);
        BTLBinaryCryptoReader reader(&source, kKey);
        std::string plain;
        char buf[32];
        const size_t dataBytes = 4 + 34 + 8 + 8;
        while (plain.size() < dataBytes) {
            const size_t n = std::min(piece, dataBytes - plain.size());
            reader.Read(buf, n);
            plain.append(buf, n);
        }
        EXPECT_EQ(plain.substr(4, 34), "an audit event body of some length") << piece;
    }

    // A wrong key reads garbage, undetected; a short source throws.
    const uint32_t wrong[4] = {1, 2, 3, 4};
    BTLBinaryMemoryReader source(bytes.data() + 4, bytes.size() - 4);
    BTLBinaryCryptoReader reader(&source, wrong);
    char buf[38];
    reader.Read(buf, sizeof buf);
    EXPECT_EQ(std::string(buf + 4, 34).find("audit"), std::string::npos);
    EXPECT_THROW(reader.Read(buf, 32), btl::BTLBufferUnderrunException);
}

TEST(BinaryCryptoTest, FileWriterWritesTheStream) {
    plexaro::testing::TempInstallation inst;
    const auto path = inst.Path("status.bin");
    {
        btl::BTLBinaryFileWriter file(path.c_str());
        ASSERT_TRUE(file.IsOpen());
        btl::BTLBinaryOutStream out(&file);
        out.WriteUInt(7);
        out << std::string("abc");
    }
    EXPECT_EQ(plexaro::testing::ReadFile(path), std::string("\x07\0\0\0\x03\0\0\0abc", 11));
    {
        btl::BTLBinaryFileWriter file(path.c_str());  // cut to length 0
    }
    EXPECT_EQ(plexaro::testing::ReadFile(path), "");
    btl::BTLBinaryFileWriter nowhere(inst.Path("missing/folder/x").c_str());
    EXPECT_FALSE(nowhere.IsOpen());
    nowhere.Write("x", 1);  // ignored
}

}  // namespace
