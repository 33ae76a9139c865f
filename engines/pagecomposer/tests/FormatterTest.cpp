#include "Formatters.h"

#include <gtest/gtest.h>

#include <string>

using namespace nvl::pagebuilder;
using nvldata::CValue;

namespace {

struct FormatCase {
    const char* name;
    std::int64_t width;
    char alignment;
    bool truncateleft;
    bool hyperlink;
    bool strip;
    CValue::EOrigReprHint hint;
    std::string input;
    std::string expected;
};

TEST(RegionFormatters, ChainGivesTheRegionText) {
    const FormatCase cases[] = {
        {"centre", 10, 'C', false, false, false, CValue::orh_ASCII, "ABC", "   ABC    "},
        {"right", 10, 'R', false, false, false, CValue::orh_ASCII, "ABC", "       ABC"},
        {"left pads", 6, 'L', false, false, false, CValue::orh_ASCII, "ABC", "ABC   "},
        {"cut right", 3, 'L', false, false, false, CValue::orh_ASCII, "ABCDEF", "ABC"},
        {"cut left", 3, 'L', true, false, false, CValue::orh_ASCII, "ABCDEF", "DEF"},
        {"width 0", 0, 'C', false, false, false, CValue::orh_ASCII, "ABC", ""},
        {"empty text", 4, 'R', false, false, false, CValue::orh_ASCII, "", "    "},
        {"link cut", 4, 'L', false, true, false, CValue::orh_Unicode, "PAGE2", "<PAG"},
        {"link fits", 8, 'L', false, true, false, CValue::orh_Unicode, "PAGE2", "<PAGE2> "},
        {"strip", 4, 'L', false, false, true, CValue::orh_ASCII, " \tAB \n", "AB  "},
        {"wide characters", 5, 'R', false, false, false, CValue::orh_Unicode, "\xe6\x97\xa5",
         "   \xe6\x97\xa5"},
        {"negative width", -3, 'L', false, false, false, CValue::orh_ASCII, "ABC", ""},
        // Not valid UTF-8: alignment and cutting leave it, padding too.
        {"invalid UTF-8", 5, 'C', false, false, false, CValue::orh_Unicode, "A\xff", "A\xff"},
    };
    for (const FormatCase& c : cases) {
        RegionFormat format;
        format.width = c.width;
        format.alignment = c.alignment;
        format.truncateleft = c.truncateleft;
        format.hyperlink = c.hyperlink;
        format.strip = c.strip;
        FormatterList list;
        BuildFormatters(format, list);
        CValue value(c.input, c.hint);
        ApplyFormatters(list, value);
        EXPECT_EQ(value.GetRawString(), c.expected) << c.name;
    }
}

TEST(RegionFormatters, ChainHoldsOnlyTheFormattersItsSettingsAsk) {
    RegionFormat format;
    format.width = 5;
    FormatterList list;
    BuildFormatters(format, list);
    EXPECT_EQ(list.size(), 2u);  // right cut and pad
    format.alignment = 'C';
    format.truncateleft = true;
    format.hyperlink = true;
    format.strip = true;
    BuildFormatters(format, list);
    EXPECT_EQ(list.size(), 6u);
}

TEST(RegionFormatters, RegionsWithOneFormatStringShareOneEngine) {
    CDataFormatManager& manager = *CDataFormatManager::Instance();
    const std::string format = "0.00";
    {
        CDataFormatter first(format);
        EXPECT_EQ(manager.GetCount(format), 1u);
        {
            CDataFormatter second(format);
            EXPECT_EQ(manager.GetCount(format), 2u);
            CValue value(std::string("1.5"), CValue::orh_ASCII);
            second.Format(value);
            EXPECT_EQ(value.GetRawString(), "1.50");
        }
        EXPECT_EQ(manager.GetCount(format), 1u);
    }
    EXPECT_EQ(manager.GetCount(format), 0u);
}

}  // namespace
