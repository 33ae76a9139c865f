#include <gtest/gtest.h>

#include <string>

#include "Brantel/BTLBinaryStream.h"
#include "Strandel/QZMemDevices.h"
#include "Strandel/QZString.h"

using qz::QZString;
using qz::operator<<;

namespace {

std::string Written(void (*write)(btl::IBTLOutStream&)) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    write(out);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

TEST(QZStringStream, BinaryForm) {
    EXPECT_EQ(Written([](btl::IBTLOutStream& o) { o << QZString("abc"); }),
              std::string("\x03\0\0\0\0\0\0\0abc", 11));
    EXPECT_EQ(Written([](btl::IBTLOutStream& o) { o << QZString(); }), std::string(8, '\0'));
    EXPECT_EQ(Written([](btl::IBTLOutStream& o) {
                  const char* const s = "abcdef";
                  qz::PutLPCSTR(o, s, 3);
              }),
              std::string("\x03\0\0\0\0\0\0\0abc", 11));
    EXPECT_EQ(Written([](btl::IBTLOutStream& o) {
                  const char* const s = "xy";
                  o << s;
              }),
              std::string("\x02\0\0\0\0\0\0\0xy", 10));
}

TEST(QZStringStream, RoundTripWithZeroBytesAndLongText) {
    for (size_t n : {0u, 5u, 4096u, 4097u, 70000u}) {
        std::string text(n, 'a');
        for (size_t i = 0; i < n; i += 3) text[i] = '\0';
        qz::GAIpcStreamBuf buf;
        qz::CBinaryOutputStream out(buf);
        out << QZString(text.data(), text.size());
        qz::CBinaryInputStream in(&buf);
        QZString back("old");
        in >> back;
        EXPECT_EQ(std::string(back.data(), back.length()), text);
        buf.forward();
        QZString* fresh = nullptr;
        in >> fresh;
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->length(), n);
        delete fresh;
    }
}

TEST(QZStringStream, ShortOrHostileInputLeavesTargetUnchanged) {
    // A length of 2^40 with three bytes behind it: refused before anything is allocated.
    const std::string hostile("\0\0\0\0\0\x01\0\0abc", 11);
    qz::CMemStreamBuf src(hostile.data(), hostile.size());
    qz::CBinaryInputStream in(src.GetReader());
    QZString target("kept");
    EXPECT_THROW(in >> target, btl::BTLBufferUnderrunException);
    EXPECT_EQ(target, "kept");

    const std::string cut("\x05\0\0\0\0\0\0\0abc", 11);
    qz::CMemStreamBuf src2(cut.data(), cut.size());
    qz::CBinaryInputStream in2(src2.GetReader());
    EXPECT_THROW(in2 >> target, btl::BTLBufferUnderrunException);
    EXPECT_EQ(target, "kept");
}

}  // namespace
