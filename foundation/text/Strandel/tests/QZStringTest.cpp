#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Strandel/QZString.h"

using qz::NPOS;
using qz::QZString;
using qz::QZSubString;

namespace {

std::string Str(const QZString& s) {
    return std::string(s.data(), s.length());
}
std::string Str(const QZSubString& s) {
    return std::string(s.data(), s.length());
}

TEST(QZString, EmptyStringsAreNull) {
    const QZString a;
    const QZString b("");
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(b.capacity(), 8u);
    EXPECT_STREQ(a.data(), "");
    EXPECT_STREQ(b.data(), "");
    EXPECT_EQ(a, b);
}

TEST(QZString, ConstructorsCopyWithGrowthRuleCapacity) {
    const QZString s("hello world!", 12);
    EXPECT_EQ(s.length(), 12u);
    EXPECT_EQ(s.capacity(), 16u);
    const QZString z("a\0b", 3);
    EXPECT_EQ(z.length(), 3u);
    EXPECT_EQ(z[1], '\0');
    EXPECT_EQ(QZString('x', 3), "xxx");
    const QZString room(static_cast<size_t>(20));
    EXPECT_TRUE(room.isNull());
    EXPECT_GE(room.capacity(), 21u);
    const QZString hello("hello");
    EXPECT_EQ(QZString(hello(1, 3)), "ell");
}

TEST(QZString, CopiesShareUntilOneChanges) {
    QZString a("abc");
    QZString b(a);
    EXPECT_EQ(a.data(), b.data());
    b.append("d");
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abcd");
    EXPECT_NE(a.data(), b.data());
    QZString c;
    c = a;
    EXPECT_EQ(c.data(), a.data());
    c = c;  // self-assignment changes nothing
    EXPECT_EQ(c, "abc");
}

TEST(QZString, WritableCharacterMakesBodyUnshareable) {
    QZString a("abc");
    a[1] = 'X';
    EXPECT_EQ(a, "aXc");
    const QZString copy(a);
    EXPECT_NE(copy.data(), a.data());  // characters copied, not shared
    QZString assigned;
    assigned = a;
    EXPECT_NE(assigned.data(), a.data());
    EXPECT_EQ(assigned, "aXc");
    a.append("d");  // an ordinary change makes it shareable again
    const QZString shared(a);
    EXPECT_EQ(shared.data(), a.data());
    // A writable reference on a shared string does not change the other holder.
    QZString other(a);
    other(0) = 'Z';
    EXPECT_EQ(a, "aXcd");
    EXPECT_EQ(other, "ZXcd");
}

TEST(QZString, ReplaceFormsAndAliasing) {
    QZString s("abc");
    s.append(s);
    EXPECT_EQ(s, "abcabc");
    s.insert(1, s.data() + 3, 2);  // s points into the string itself
    EXPECT_EQ(s, "aabbcabc");
    QZString t("xy");
    t.insert(2, QZString("abc"), 100);
    EXPECT_EQ(t, "xyabc");
    t.remove(2, 100);
    EXPECT_EQ(t, "xy");
    t.prepend("12").prepend('-', 2).append('!', 3);
    EXPECT_EQ(t, "--12xy!!!");
    t.replace(2, 2, "ONE");
    EXPECT_EQ(t, "--ONExy!!!");
    t.replace(0, 3, nullptr, 5);
    EXPECT_EQ(t, "NExy!!!");
    t.remove(3);
    EXPECT_EQ(t, "NEx");
    t = "assigned";
    EXPECT_EQ(t, "assigned");
    t = 'c';
    EXPECT_EQ(t, "c");
    QZString six("abcdef");
    six.remove(2, 100);
    EXPECT_EQ(six, "ab");
    EXPECT_THROW(six.insert(3, "x"), qz::QZBoundsErr);
    EXPECT_THROW(six[2] = 'x', qz::QZBoundsErr);
}

TEST(QZString, GrowthIsGeometricAndInPlaceWhileRoomRemains) {
    QZString s;
    s.append('a', 15);
    EXPECT_EQ(s.capacity(), 16u);
    const char* before = s.data();
    s.append('b');  // 16 characters need 17 bytes: 16 * 3 / 2 = 24
    EXPECT_EQ(s.capacity(), 24u);
    EXPECT_NE(s.data(), before);
    const char* grown = s.data();
    s.append("1234567");
    EXPECT_EQ(s.data(), grown);
    EXPECT_EQ(s.length(), 23u);
    QZString c;
    c.append('x');
    EXPECT_EQ(c.capacity(), 8u);
}

TEST(QZString, ResizeAndCase) {
    QZString s("ab");
    s.resize(5);
    EXPECT_EQ(s, "ab   ");
    s.resize(1);
    EXPECT_EQ(s, "a");
    QZString m("MiXed \xC9t\xE9");
    m.toUpper();
    EXPECT_EQ(m, "MIXED \xC9T\xE9");
    m.toLower();
    EXPECT_EQ(m, "mixed \xC9t\xE9");
}

TEST(QZString, Strip) {
    QZString a("12.500");
    QZString b("12.000");
    EXPECT_EQ(
        Str(QZString(QZString(a.strip(QZString::eTrailing, '0')).strip(QZString::eTrailing, '.'))),
        "12.5");
    EXPECT_EQ(
        Str(QZString(QZString(b.strip(QZString::eTrailing, '0')).strip(QZString::eTrailing, '.'))),
        "12");
    const QZString all("xxx");
    const QZSubString lead = all.strip(QZString::eLeading, 'x');
    EXPECT_EQ(lead.start(), 3u);
    EXPECT_EQ(lead.length(), 0u);
    const QZSubString trail = all.strip(QZString::eTrailing, 'x');
    EXPECT_EQ(trail.start(), 0u);
    EXPECT_EQ(trail.length(), 0u);
    EXPECT_EQ(Str(QZString("  a b  ").strip(QZString::eBoth)), "a b");
}

TEST(QZString, Searches) {
    const QZString s("abcabc");
    EXPECT_EQ(s.first('b'), 1u);
    EXPECT_EQ(s.index('b', 2), 4u);
    EXPECT_EQ(s.index('z'), NPOS);
    EXPECT_EQ(s.last('a'), 3u);
    EXPECT_EQ(s.first("xc"), 2u);
    EXPECT_EQ(s.first("zz"), NPOS);
    EXPECT_EQ(s.index("CA", 0, QZString::eIgnoreCase), 2u);
    EXPECT_EQ(s.index("CA", 0, QZString::eExact), NPOS);
    EXPECT_EQ(s.index("bc", 2), 4u);
    EXPECT_EQ(s.index("abcabcd"), NPOS);
    EXPECT_EQ(s.index(QZString("cab"), 2, 0, QZString::eExact), 2u);
    const QZString abc("abc");
    EXPECT_EQ(abc.index("", 0), 0u);
    EXPECT_EQ(abc.index("", 3), NPOS);
    EXPECT_TRUE(s.contains("CAB", QZString::eIgnoreCase));
    EXPECT_FALSE(s.contains("CAB"));
    const QZString zeros("a\0b\0", 4);
    EXPECT_EQ(zeros.last('\0'), 3u);
    EXPECT_EQ(zeros.index(QZString("\0b", 2)), 1u);
}

TEST(QZString, Compare) {
    const QZString abc("abc");
    EXPECT_EQ(abc.compareTo("ABC", QZString::eIgnoreCase), 0);
    EXPECT_EQ(abc.compareTo("abcd", QZString::eExact), -1);
    EXPECT_EQ(abc.compareTo("ab", QZString::eExact), 1);
    EXPECT_LT(abc.compareTo("abd"), 0);
    EXPECT_GT(abc.compareTo("abb"), 0);
    // Bytes 0x80..0xFF sort above ASCII when exact, below when ignoring case.
    const QZString high("\xE9");
    EXPECT_GT(high.compareTo("a", QZString::eExact), 0);
    EXPECT_LT(high.compareTo("a", QZString::eIgnoreCase), 0);
    EXPECT_EQ(abc.compareTo("xyz", static_cast<QZString::ECaseComp>(7)), 0);
    EXPECT_TRUE(abc == QZString("abc"));
    EXPECT_FALSE(abc == "abcd");
    const QZString text("xabcx");
    EXPECT_TRUE(text(1, 3) == abc(0, 3));
    EXPECT_TRUE(abc == text(1, 3));
    EXPECT_TRUE("abc" == text(1, 3));
    EXPECT_FALSE("ABC" == text(1, 3));
}

TEST(QZString, Hash) {
    EXPECT_EQ(QZString().hash(), 0u);
    EXPECT_EQ(QZString("abc").hash(), 11093821970193ull);
    EXPECT_EQ(QZString("\xE9").hash(), 2654435746ull);
    EXPECT_EQ(QZString::hash(QZString("abc")), QZString("abc").hash());
}

TEST(QZString, SharedBodiesAcrossThreads) {
    const QZString original("shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&original, t] {
            for (int i = 0; i < 20000; ++i) {
                QZString copy(original);
                QZString other;
                other = copy;
                if (i % 3 == t % 3) other.append('x');
                QZString third(other);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(original, "shared text");
}

TEST(QZBoundsErr, Text) {
    EXPECT_STREQ(qz::QZBoundsErr().what(), "QZBoundsErr");
    EXPECT_STREQ(qz::QZBoundsErr("index 5").what(), "QZBoundsErr: index 5");
}

}  // namespace
