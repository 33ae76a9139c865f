#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "PlexaroTesting/TempInstallation.h"
#include "Strandel/QZFileDevices.h"
#include "Strandel/QZMemDevices.h"
#include "Strandel/QZStreams.h"
#include "Strandel/QZString.h"

using namespace qz;

namespace {

// Error lines of the process log, captured through a logging callback.
std::vector<std::string> g_logLines;

class LogCapture {
public:
    LogCapture() {
        g_logLines.clear();
        btl::InitializeLoggingDir("", false, "", false, true);
        btl::SetLoggingProc([](int level, int64_t, const char* text) {
            if (level == btl::LOG_LEVEL_ERROR) g_logLines.emplace_back(text);
        });
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
    }
};

// One value of every type, written and read in the same order.
struct AllTypes {
    bool b = true;
    char c = 'q';
    unsigned char uc = 0xE9;
    int32_t i = -123456;
    uint32_t ui = 0xDEADBEEF;
    int16_t s = -2;
    int32_t l = 77;
    uint32_t ul = 4000000000u;
    uint16_t us = 0x1234;
    double d = -1.5e300;
    int64_t i64 = -9000000000000000000;
    uint64_t u64 = 18000000000000000000ull;
    size_t sz = 42;
    std::string raw = std::string("r\0w", 3);
    QZString text = QZString("t\0xt", 4);

    void Write(btl::IBTLOutStream& out) const {
        out.WriteBool(b);
        out.WriteChar(c);
        out.WriteUChar(uc);
        out.WriteInt(i);
        out.WriteUInt(ui);
        out.WriteShort(s);
        out.WriteLong(l);
        out.WriteULong(ul);
        out.WriteUShort(us);
        out.WriteDouble(d);
        out.WriteInt64(i64);
        out.WriteUInt64(u64);
        out.WriteSize(sz);
        out.WriteBytes(raw.data(), raw.size());
        out << text;
    }
    void Read(btl::IBTLInStream& in) {
        in.ReadBool(b);
        in.ReadChar(c);
        in.ReadUChar(uc);
        in.ReadInt(i);
        in.ReadUInt(ui);
        in.ReadShort(s);
        in.ReadLong(l);
        in.ReadULong(ul);
        in.ReadUShort(us);
        in.ReadDouble(d);
        in.ReadInt64(i64);
        in.ReadUInt64(u64);
        in.ReadSize(sz);
        raw.assign(3, ' ');
        in.ReadBytes(raw.data(), 3);
        in >> text;
    }
    static constexpr size_t kBytes = 1 + 1 + 1 + 4 + 4 + 2 + 4 + 4 + 2 + 8 + 8 + 8 + 8 + 3 + 12;
};

void ExpectEqual(const AllTypes& a, const AllTypes& b) {
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.uc, b.uc);
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.ui, b.ui);
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.ul, b.ul);
    EXPECT_EQ(a.us, b.us);
    EXPECT_EQ(a.d, b.d);
    EXPECT_EQ(a.i64, b.i64);
    EXPECT_EQ(a.u64, b.u64);
    EXPECT_EQ(a.sz, b.sz);
    EXPECT_EQ(a.raw, b.raw);
    EXPECT_EQ(a.text, b.text);
}

AllTypes Blank() {
    AllTypes v;
    v.b = false;
    v.c = v.uc = 0;
    v.i = v.l = 0;
    v.ui = v.ul = 0;
    v.s = 0;
    v.us = 0;
    v.d = 0;
    v.i64 = 0;
    v.u64 = 0;
    v.sz = 0;
    v.raw.clear();
    v.text = "";
    return v;
}

TEST(PortableStream, ByteExampleWritesHexText) {
    CMemStreamBuf buf;
    CPortableOutputStream out(buf);
    out.WriteInt(1);
    out.WriteBool(true);
    out << QZString("abc");
    EXPECT_STREQ(buf.str(), "01000000540300000000000000616263");
    EXPECT_EQ(buf.out_waiting(), 32u);
    EXPECT_EQ(out.GetCount(), 16u);
    EXPECT_FALSE(out.IsMeasureStream());

    const std::string text = buf.str();
    CMemStreamBuf src(text.data(), text.size());
    CPortableInputStream in(src);
    int32_t i = 0;
    bool b = false;
    QZString s;
    in.ReadInt(i);
    in.ReadBool(b);
    in >> s;
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "abc");

    LogCapture capture;
    unsigned char more = 7;
    EXPECT_THROW(in.ReadUChar(more), btl::BTLBufferUnderrunException);
    EXPECT_EQ(more, 7);
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_EQ(g_logLines[0],
              "CMemReader Read failure - attempt to read 2 bytes from position 32 of 32 byte "
              "buffer");
}

TEST(PortableStream, ValueEncodings) {
    struct Case {
        void (*write)(btl::IBTLOutStream&);
        const char* text;
    } cases[] = {
        {[](btl::IBTLOutStream& o) { o.WriteUShort(0x1234); }, "3412"},
        {[](btl::IBTLOutStream& o) { o.WriteBool(false); }, "46"},
        {[](btl::IBTLOutStream& o) { o.WriteDouble(1.0); }, "000000000000F03F"},
        {[](btl::IBTLOutStream& o) { o.WriteInt(-1); }, "FFFFFFFF"},
        {[](btl::IBTLOutStream& o) { o.WriteBytes("x", 0); }, ""},
    };
    for (const Case& c : cases) {
        CMemStreamBuf buf;
        CPortableOutputStream out(buf);
        c.write(out);
        EXPECT_STREQ(buf.str(), c.text);
        EXPECT_EQ(out.GetCount() * 2, std::strlen(c.text));
    }
}

TEST(PortableStream, ReadingOddCharacters) {
    const std::pair<const char*, bool> bools[] = {{"46", false}, {"00", false}, {"54", true}};
    for (const auto& [text, expected] : bools) {
        CMemStreamBuf src(text, 2);
        CPortableInputStream in(src);
        bool b = !expected;
        in.ReadBool(b);
        EXPECT_EQ(b, expected) << text;
    }
    // Lower-case digits read back as wrong bytes, without an error.
    CMemStreamBuf src("616a", 4);
    CPortableInputStream in(src);
    unsigned char a = 0, b = 0;
    in.ReadUChar(a);
    in.ReadUChar(b);
    EXPECT_EQ(a, 0x61);
    EXPECT_EQ(b, 0xFF);
}

TEST(PortableStream, LongValuesRoundTrip) {
    std::string big(5000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    CMemStreamBuf buf;
    CPortableOutputStream out(&buf);
    out << QZString(big.data(), big.size());
    EXPECT_EQ(buf.out_waiting(), 2 * (8 + big.size()));
    CMemStreamBuf src(buf.str(), buf.out_waiting());
    CPortableInputStream in(&src);
    QZString back;
    in >> back;
    EXPECT_EQ(std::string(back.data(), back.length()), big);
}

TEST(Streams, EveryTypeRoundTripsThroughMemoryAndMessageBuffers) {
    const AllTypes written;
    {
        CMemStreamBuf buf;
        CPortableOutputStream out(buf);
        written.Write(out);
        EXPECT_EQ(out.GetCount(), AllTypes::kBytes);
        CMemStreamBuf src(buf.str(), buf.out_waiting());
        CPortableInputStream in(src);
        AllTypes read = Blank();
        read.Read(in);
        ExpectEqual(read, written);
    }
    {
        CMemStreamBuf buf;
        CBinaryOutputStream out(buf);
        written.Write(out);
        EXPECT_EQ(buf.out_waiting(), AllTypes::kBytes);
        CMemStreamBuf src(buf.str(), buf.out_waiting());
        CBinaryInputStream in(src.GetReader());
        AllTypes read = Blank();
        read.Read(in);
        ExpectEqual(read, written);
    }
    {
        GAIpcStreamBuf msg;
        CBinaryOutputStream out(msg);
        written.Write(out);
        CPortableOutputStream portable(msg);
        written.Write(portable);
        CBinaryInputStream in(&msg);
        AllTypes read = Blank();
        read.Read(in);
        ExpectEqual(read, written);
        CPortableInputStream pin(&msg);
        read = Blank();
        read.Read(pin);
        ExpectEqual(read, written);
        EXPECT_EQ(msg.out_waiting(), 0u);
        unsigned char more;
        EXPECT_THROW(pin.ReadUChar(more), btl::BTLBufferUnderrunException);
    }
}

TEST(Streams, EveryTypeRoundTripsThroughFiles) {
    plexaro::testing::TempInstallation install;
    const std::string path = install.Path("values.bin").string();
    const AllTypes written;
    {
        CFileWriter writer(path.c_str(), eCreateAlways, eShareNone);
        ASSERT_TRUE(writer.IsValid());
        CBinaryOutputStream out(writer);
        written.Write(out);
        EXPECT_EQ(writer.GetCurrentPosition(), AllTypes::kBytes);
    }
    CFileReader reader(path.c_str(), eShareRead);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.GetRemaining(), AllTypes::kBytes);
    CBinaryInputStream in(&reader);
    AllTypes read = Blank();
    read.Read(in);
    ExpectEqual(read, written);
    unsigned char more;
    EXPECT_THROW(in.ReadUChar(more), btl::BTLBufferUnderrunException);
    EXPECT_EQ(reader.Seek(4, eSeekBegin), 4u);
    EXPECT_EQ(reader.Seek(-1, eSeekEnd), AllTypes::kBytes - 1);
    EXPECT_EQ(reader.Seek(-100, eSeekBegin), 0u);  // a failed seek closes the file
    EXPECT_FALSE(reader.IsValid());
}

TEST(FileDevices, DispositionsAndMissingFiles) {
    plexaro::testing::TempInstallation install;
    const std::string path = install.Path("f.txt").string();
    const CFileReader missing(path.c_str(), eShareRead);
    EXPECT_TRUE(!missing);
    EXPECT_EQ(missing.GetCurrentPosition(), 0u);
    EXPECT_FALSE(CFileWriter(path.c_str(), eOpenExisting, eShareNone).IsValid());
    EXPECT_FALSE(CFileWriter(path.c_str(), eTruncateExisting, eShareNone).IsValid());
    {
        CFileWriter w(path.c_str(), eCreateNew, eShareNone);
        ASSERT_TRUE(w.IsValid());
        w.Write("hello", 5);
    }
    EXPECT_FALSE(CFileWriter(path.c_str(), eCreateNew, eShareNone).IsValid());
    {
        CFileWriter w(path.c_str(), eOpenAlways, eShareNone);
        w.Seek(0, eSeekEnd);
        w.Write("!", 1);
    }
    EXPECT_EQ(plexaro::testing::ReadFile(path), "hello!");
    { CFileWriter w(path.c_str(), eTruncateExisting, eShareNone); }
    EXPECT_EQ(plexaro::testing::ReadFile(path), "");
    CFileWriter w;
    EXPECT_FALSE(w.IsValid());
    w.Open(path.c_str(), eCreateAlways, eShareNone);
    EXPECT_TRUE(w.IsValid());
    w.Close();
    EXPECT_FALSE(w.IsValid());
}

TEST(MemDevices, MessageBufferGrowth) {
    GAIpcStreamBuf buf;
    EXPECT_EQ(buf.str(), nullptr);
    buf.Write("abc", 3);
    EXPECT_EQ(buf.capacity(), 16u);
    buf.Write("01234567890123456789", 20);
    EXPECT_EQ(buf.capacity(), 54u);
    EXPECT_EQ(buf.out_waiting(), 23u);
    char out[23];
    buf.Read(out, 23);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(buf.out_waiting(), 0u);
    EXPECT_THROW(buf.Read(out, 1), btl::BTLBufferUnderrunException);
    buf.forward();
    EXPECT_EQ(buf.out_waiting(), 23u);
    GAIpcStreamBuf big;
    big.Write(out, 10);
    EXPECT_EQ(big.capacity(), 20u);

    char* owned = new char[4]{'w', 'x', 'y', 'z'};
    GAIpcStreamBuf adopted(owned, 4);
    EXPECT_EQ(adopted.out_waiting(), 4u);
    adopted.Write("!", 1);
    char all[5];
    adopted.Read(all, 5);
    EXPECT_EQ(std::string(all, 5), "wxyz!");
}

TEST(MemDevices, WriterKeepsTerminatorAndReaderCopies) {
    const CMemWriter w("abc", 3);
    EXPECT_EQ(w.GetSize(), 3u);
    EXPECT_EQ(w.GetData()[3], 0);
    CMemWriter grow;
    for (int i = 0; i < 1000; ++i) grow.Write("xy", 2);
    EXPECT_EQ(grow.GetSize(), 2000u);
    EXPECT_EQ(grow.GetData()[2000], 0);

    auto* owned = new unsigned char[3]{1, 2, 3};
    CMemReader reader(owned, 3, true);
    unsigned char b = 0;
    reader.Read(&b, 1);
    CMemReader copy(reader);
    copy.Read(&b, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(reader.GetRemaining(), 2u);
    const std::vector<unsigned char> v{9, 8};
    CMemReader fromVector(v);
    fromVector.Read(&b, 1);
    EXPECT_EQ(b, 9);
}

}  // namespace
