// Field text and flattened text counted in display columns: wide characters, attribute codes
// of QUTEX-derived text, and fields without a length.

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <string>

using namespace nvldata;
using namespace nvldata::testing;

namespace {

const std::string c_wide = "\xe6\x97\xa5";  // one double-width character

TEST(ValueFieldColumns, WideTextIsCutByColumns) {
    SmallModel m;
    CFieldDef& field = m.AddField("T");
    field.Properties().SetPropertyLong(CFieldDef::prop_Length, 5, true);
    const CValue unicode(c_wide + c_wide + c_wide, CValue::orh_Unicode);
    // The third character would straddle the limit: it becomes a blank.
    EXPECT_EQ(unicode.GetString(field), c_wide + c_wide + " ");

    CFieldDef& unlimited = m.AddField("U");
    const CValue text("ABCDEFG", CValue::orh_ASCII);
    EXPECT_EQ(text.GetString(unlimited), "ABCDEFG");
}

TEST(ValueFieldColumns, AttributeCodesFlattenOnlyInQutexText) {
    SmallModel m;
    CFieldDef& field = m.AddField("F");
    std::string out;
    // "_r" is one attribute code of one column in QUTEX-derived text, two characters in UTF-8.
    const CValue japanese("a_rb" + c_wide, CValue::orh_Japanese);
    EXPECT_EQ(japanese.GetFlattenedString(field, out), "a?b??");
    out.clear();
    const CValue utf8("a_rb" + c_wide, CValue::orh_Unicode);
    EXPECT_EQ(utf8.GetFlattenedString(field, out), "a_rb??");

    // Not a string: the field text itself, the output untouched.
    out = "untouched";
    const CValue number(2.5);
    EXPECT_EQ(number.GetFlattenedString(field, out), "2.5");
    EXPECT_EQ(out, "untouched");
}

}  // namespace
