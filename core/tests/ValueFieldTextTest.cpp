#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <PlexaroCore/LogRepeatLimiter.h>

#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using Strings = std::vector<std::string>;

namespace {

struct FieldTextModel : SmallModel {
    CFieldDef& field = AddField("F");
    explicit FieldTextModel(std::int32_t length) {
        field.Properties().SetPropertyLong(CFieldDef::prop_Length, length, true);
    }
};

TEST(ValueFieldText, OverlongTextIsCutInPlaceWithAWarning) {
    // The limiter is process-wide: earlier tests may have used up its allowance.
    OverlengthDataLimiter().Reset();
    LogCapture log;
    FieldTextModel m(5);
    CValue value("ABCDEFG", CValue::orh_ASCII);
    EXPECT_EQ(value.GetString(m.field), "ABCDE");
    EXPECT_EQ(value.GetRawString(), "ABCDE");
    EXPECT_EQ(log.At(btl::LOG_LEVEL_WARN),
              Strings{"Value [ABCDEFG] Length [7] in Field [F] of RecordSet [RS] is overlength - "
                      "truncated to [ABCDE] Length [5]"});

    CValue number(std::int32_t{1234567});
    EXPECT_EQ(number.GetString(m.field), "12345");

    m.field.Properties().SetPropertyBool(CFieldDef::prop_PadToLength, true, true);
    CValue shortText("AB", CValue::orh_ASCII);
    EXPECT_EQ(shortText.GetString(m.field), "AB   ");

    const unsigned char bytes[] = {1, 2, 3};
    CValue raw;
    raw.SetBytes(bytes, 3);
    EXPECT_EQ(raw.GetString(m.field), "01 02 03");  // bytes are never fitted
}

TEST(ValueFieldText, FlattenedTextReplacesWideCharactersColumnByColumn) {
    FieldTextModel m(10);
    std::string out;
    CValue ascii("plain", CValue::orh_ASCII);
    EXPECT_EQ(ascii.GetFlattenedString(m.field, out), "plain");
    EXPECT_TRUE(out.empty());
    CValue wide("\xE4\xB8\xAD", CValue::orh_Unicode);  // one double-width character
    EXPECT_EQ(wide.GetFlattenedString(m.field, out), "??");
    EXPECT_EQ(&wide.GetFlattenedString(m.field, out), &out);
}

TEST(ValueFieldText, QuickCompareEqualComparesSameKindsOnly) {
    FieldTextModel m(3);
    CValue a("ABCD", CValue::orh_ASCII);
    CValue b("ABC", CValue::orh_ASCII);
    EXPECT_FALSE(a.QuickCompareEqual(b, nullptr, nullptr));
    EXPECT_TRUE(a.QuickCompareEqual(b, &m.field, nullptr));
    EXPECT_FALSE(CValue(std::int32_t{1}).QuickCompareEqual(CValue(1.0), nullptr, nullptr));
    EXPECT_TRUE(CValue(2.5).QuickCompareEqual(CValue(2.5), nullptr, nullptr));
    CValue tracked(std::int32_t{1});
    tracked.SetPostUser(1, 2);
    EXPECT_FALSE(tracked.QuickCompareEqual(CValue(std::int32_t{1}), nullptr, nullptr));
    CValue nullValue, unpopulated;
    unpopulated.SetUnpopulated();
    EXPECT_TRUE(nullValue.QuickCompareEqual(CValue(), nullptr, nullptr));
    EXPECT_FALSE(nullValue.QuickCompareEqual(unpopulated, nullptr, nullptr));
}

TEST(ValueFieldText, FieldsReadTheirFieldText) {
    FieldTextModel m(4);
    CRecord& r = m.AddRecord("R");
    r.GetField("F").SetValueDouble(0, 123.25);
    EXPECT_EQ(r.GetField("F").GetValueString(0), "123.");
    std::string out;
    EXPECT_EQ(r.GetField("F").GetFlattenedValueString(out, 0), "123.");
}

}  // namespace
