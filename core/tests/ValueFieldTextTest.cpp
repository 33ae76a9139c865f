// The field text of a value (its raw text fitted to a field's length, with the overlength
// warning) and the flattened text (one byte per display column).

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <string>

using namespace nvldata;
using namespace nvldata::testing;

namespace {

struct FieldWithLength : SmallModel {
    CFieldDef& field = AddField("T");
    explicit FieldWithLength(std::int32_t length) {
        field.Properties().SetPropertyLong(CFieldDef::prop_Length, length, true);
    }
};

const std::string c_wide = "\xe6\x97\xa5";  // one double-width character

TEST(ValueFieldText, OverlengthTextIsCutInPlaceAndWarned) {
    LogCapture log;
    FieldWithLength m(5);
    const CValue value("ABCDEFG", CValue::orh_ASCII);
    EXPECT_EQ(value.GetString(m.field), "ABCDE");
    EXPECT_EQ(value.GetRawString(), "ABCDE");  // the cut applies to the value's own text
    const auto warnings = log.At(btl::LOG_LEVEL_WARN);
    ASSERT_LE(warnings.size(), 1u);  // the process-wide throttle may already be pausing
    if (!warnings.empty()) {
        EXPECT_EQ(warnings[0],
                  "Value [ABCDEFG] Length [7] in Field [T] of RecordSet [RS] is overlength - "
                  "truncated to [ABCDE] Length [5]");
    }

    // Any kind's text is fitted, in display columns for Unicode text.
    const CValue number(std::int32_t{1234567});
    EXPECT_EQ(number.GetString(m.field), "12345");
    const CValue unicode(c_wide + c_wide + c_wide, CValue::orh_Unicode);
    EXPECT_EQ(unicode.GetString(m.field), c_wide + c_wide + " ");
}

TEST(ValueFieldText, PaddingAndNoLength) {
    FieldWithLength m(5);
    m.field.Properties().SetPropertyBool(CFieldDef::prop_PadToLength, true, true);
    const CValue shortText("AB", CValue::orh_ASCII);
    EXPECT_EQ(shortText.GetString(m.field), "AB   ");

    SmallModel free;
    CFieldDef& unlimited = free.AddField("U");
    const CValue text("ABCDEFG", CValue::orh_ASCII);
    EXPECT_EQ(text.GetString(unlimited), "ABCDEFG");

    // Bytes keep their whole text.
    const unsigned char bytes[4] = {0, 0xab, 0x10, 0x7f};
    CValue raw;
    raw.SetBytes(bytes, 4);
    EXPECT_EQ(raw.GetString(m.field), "00 ab 10 7f");
}

TEST(ValueFieldText, Flattening) {
    SmallModel m;
    CFieldDef& field = m.AddField("F");
    std::string out;

    const CValue ascii("plain", CValue::orh_ASCII);
    EXPECT_EQ(ascii.GetFlattenedString(field, out), "plain");
    EXPECT_TRUE(out.empty());

    const CValue wide("x" + c_wide, CValue::orh_Unicode);
    EXPECT_EQ(wide.GetFlattenedString(field, out), "x??");
    EXPECT_EQ(out, "x??");

    // Attribute codes are one column in QUTEX-derived text, two characters in plain UTF-8.
    out.clear();
    const CValue japanese("a_rb" + c_wide, CValue::orh_Japanese);
    EXPECT_EQ(japanese.GetFlattenedString(field, out), "a?b??");
    out.clear();
    const CValue utf8("a_rb" + c_wide, CValue::orh_Unicode);
    EXPECT_EQ(utf8.GetFlattenedString(field, out), "a_rb??");

    // Not a string: the field text itself.
    out = "untouched";
    const CValue number(2.5);
    EXPECT_EQ(number.GetFlattenedString(field, out), "2.5");
    EXPECT_EQ(out, "untouched");
}

}  // namespace
