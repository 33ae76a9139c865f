// Text functions: UTF-8 characters counted from 1, ASCII-only case and white space, hints.

#include "CalcettaTestSupport.h"

namespace calcetta_test {
namespace {

using nvl::calcetta::CannotConvert;
using nvl::calcetta::OutOfRange;

TEST(TextFunctions, Results) {
    ExpectResults({
        {"Length(\"\")", CValue::type_Long, "0"},
        {"Length(\"abc\xC3\xA9\")", CValue::type_Long, "4"},
        {"Length(\"a\xC3\")", CValue::type_Long, "1"},
        {"Length(\"a\x80z\")", CValue::type_Long, "3"},
        {"Length(TEXT_C)", CValue::type_Long, "2"},
        {"Length(12.5)", CValue::type_Long, "4"},
        {"Left(NAME, 3)", CValue::type_String, "Acm"},
        {"Left(NAME, 0)", CValue::type_String, ""},
        {"Left(NAME, 100)", CValue::type_String, "Acme Inc"},
        {"Left(TEXT_C, 1)", CValue::type_String, "\xE4\xB8\xAD"},
        {"Mid(\"abc\", 2)", CValue::type_String, "bc"},
        {"Mid(\"abc\", 2, 1)", CValue::type_String, "b"},
        {"Mid(\"abc\", 4)", CValue::type_String, ""},
        {"Mid(\"abc\", 5)", CValue::type_String, ""},
        {"Mid(TEXT_J, 2, 5)", CValue::type_String, "\xE6\x9C\xAC"},
        {"Right(\"abc\", 5)", CValue::type_String, "abc"},
        {"Right(\"abc\", 0)", CValue::type_String, ""},
        {"Right(\"x\xC3\xA9y\", 2)", CValue::type_String, "\xC3\xA9y"},
        {"ToUpper(\"ab\xC3\xA9z\")", CValue::type_String, "AB\xC3\xA9Z"},
        {"ToLower(NAME)", CValue::type_String, "acme inc"},
        {"RepeatText(\"ab\", 3)", CValue::type_String, "ababab"},
        {"RepeatText(\"ab\", 0)", CValue::type_String, ""},
        {"CompareNoCase(\"abc\", \"ABC\")", CValue::type_Long, "0"},
        {"CompareExact(\"abc\", \"ABC\")", CValue::type_Long, "1"},
        {"CompareExact(\"ab\", \"abc\")", CValue::type_Long, "-1"},
        {"CompareExact(\"\xC3\xA9\", \"z\")", CValue::type_Long, "1"},
        {"Trim(\"\t a b \r\n\")", CValue::type_String, "a b"},
        {"Trim(\"\xC2\xA0x\xC2\xA0\")", CValue::type_String, "\xC2\xA0x\xC2\xA0"},
        {"FindString(\"banana\", \"an\")", CValue::type_Long, "2"},
        {"FindString(\"banana\", \"an\", 3)", CValue::type_Long, "4"},
        {"FindString(\"banana\", \"an\", 7)", CValue::type_Long, "0"},
        {"FindString(\"banana\", \"\")", CValue::type_Long, "1"},
        {"FindString(\"banana\", \"\", 4)", CValue::type_Long, "4"},
        {"FindString(\"\xC3\xA9t\xC3\xA9\", \"t\")", CValue::type_Long, "2"},
        {"FindFirstOf(\"hello\", \"lo\")", CValue::type_Long, "3"},
        {"FindFirstOf(\"hello\", \"\")", CValue::type_Long, "0"},
        {"FindFirstOf(\"h\xC3\xA9llo\", \"o\xC3\xA9\")", CValue::type_Long, "2"},
        {"FindFirstOf(\"hello\", \"o\", 6)", CValue::type_Long, "0"},
        {"ReplaceText(\"abcdef\", \"XY\", 2, 3)", CValue::type_String, "aXYef"},
        {"ReplaceText(\"abcdef\", \"XY\", 2, 0)", CValue::type_String, "aXYbcdef"},
        {"ReplaceText(\"abcdef\", \"XY\", 10, 1)", CValue::type_String, "abcdefXY"},
        {"ReplaceText(\"abcdef\", \"XY\", 3, 100)", CValue::type_String, "abXY"},
        {"SubstituteText(\"aaaa\", \"aa\", \"b\")", CValue::type_String, "bb"},
        {"SubstituteText(\"aaaa\", \"aa\", \"b\", 2)", CValue::type_String, "aab"},
        {"SubstituteText(\"aaaa\", \"aa\", \"b\", 3)", CValue::type_String, "aaaa"},
        {"SubstituteText(\"aaaa\", \"\", \"b\")", CValue::type_String, "aaaa"},
        {"CodeToChar(65)", CValue::type_String, "A"},
        {"CodeToChar(233)", CValue::type_String, "\xC3\xA9"},
        {"CharToCode(\"\")", CValue::type_Long, "0"},
        {"CharToCode(\"\xC3\xA9\")", CValue::type_Long, "233"},
        {"CharToCode(\"\xC3\")", CValue::type_Long, "-1"},
        {"CharToCode(\"\xC0\x81\")", CValue::type_Long, "-1"},
        {"StripNonPrintables(\"a\tb\xC3\xA9\x7F"
         "c\")",
         CValue::type_String, "abc"},
        {"IsNumeric(3)", CValue::type_Bool, "true"},
    });
    EXPECT_EQ(Length("CodeToChar(0)"), 1u);
}

TEST(TextFunctions, IsNumeric) {
    for (const char* yes : {"12", "-1.5", "1e5", ".5", "1.", "+7"}) {
        EXPECT_TRUE(Eval(std::string("IsNumeric(\"") + yes + "\")").GetBool()) << yes;
    }
    for (const char* no : {"", " 1", "1 ", "1.2.3", "1e", "1e5.0", "+", "abc"}) {
        EXPECT_FALSE(Eval(std::string("IsNumeric(\"") + no + "\")").GetBool()) << no;
    }
}

TEST(TextFunctions, Hints) {
    struct Case {
        const char* formula;
        CValue::EOrigReprHint hint;
    };
    const Case cases[] = {
        {"Left(TEXT_C, 1)", CValue::orh_TraditionalChinese},
        {"ToUpper(TEXT_J)", CValue::orh_Japanese},
        {"Mid(TEXT_C, 3)", CValue::orh_TraditionalChinese},
        {"Mid(TEXT_C, 4)", CValue::orh_ASCII},
        {"ReplaceText(TEXT_C, TEXT_J, 1, 1)", CValue::orh_Japanese},
        {"SubstituteText(TEXT_C, \"x\", TEXT_J)", CValue::orh_Japanese},
        {"ReplaceText(\"ab\", \"c\", 1, 1)", CValue::orh_ASCII},
        {"CodeToChar(65)", CValue::orh_ASCII},
        {"CodeToChar(233)", CValue::orh_Unicode},
        {"StripNonPrintables(TEXT_U)", CValue::orh_ASCII},
        {"Trim(TEXT_U)", CValue::orh_Unicode},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.formula).GetOrigReprHint(), c.hint) << c.formula;
}

TEST(TextFunctions, Failures) {
    ExpectErrors<OutOfRange>({
        {"Left(NAME, -1)", "Out of Range"},
        {"Right(NAME, -1)", "Out of Range"},
        {"Mid(\"abc\", 0)", "Out of Range"},
        {"Mid(\"abc\", 1, -1)", "Out of Range"},
        {"RepeatText(\"ab\", -1)", "Out of Range"},
        {"FindString(\"abc\", \"b\", 0)", "Out of Range"},
        {"FindFirstOf(\"abc\", \"b\", 0)", "Out of Range"},
        {"ReplaceText(\"abc\", \"x\", 0, 1)", "Out of Range"},
        {"ReplaceText(\"abc\", \"x\", 1, -1)", "Out of Range"},
        {"SubstituteText(\"abc\", \"b\", \"x\", 0)", "Out of Range"},
        {"CodeToChar(-1)", "Out of Range"},
        // A result above 1 MiB is refused before anything is allocated.
        {"RepeatText(\"ab\", 2000000000)", "Out of Range"},
        {"RepeatText(\"x\", 1048577)", "Out of Range"},
    });
    ExpectErrors<CannotConvert>({
        {"RepeatText(\"ab\", \"x\")", "Cannot convert string to the desired type: x"},
        {"Left(\"ab\", \"two\")", "Cannot convert string to the desired type: two"},
        {"Mid(\"ab\", \"q\", -1)", "Cannot convert string to the desired type: q"},
        {"CodeToChar(\"z\")", "Cannot convert string to the desired type: z"},
    });
    EXPECT_EQ(Length("RepeatText(\"x\", 1048576)"), 1048576u);
}

}  // namespace
}  // namespace calcetta_test
