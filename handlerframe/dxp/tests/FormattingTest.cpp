// Formatting of released records: static texts of page records and their re-application,
// spreadsheet-style formatting and partial updates.

#include <XmlConfigStore/RecordStaticTextProps.h>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;

std::string StaticTextXml(const std::vector<std::string>& lines) {
    CRecordStaticTextProps bag;
    bag.SetConfig({lines});
    return bag.toXML();
}

struct StaticTextPipeline : Pipeline {
    StaticTextPipeline() {
        configRecord = &configSet->Records().Add("R1");
        recordSet->FieldDefs().GetByName("F1").Properties().SetInt(nvldata::CFieldDef::prop_Row, 1,
                                                                   true);
        recordSet->FieldDefs().GetByName("F2").Properties().SetInt(nvldata::CFieldDef::prop_Row, 2,
                                                                   true);
    }
    void SetStaticText(const std::vector<std::string>& lines) {
        configRecord->Properties().SetString(nvlcfg::CRecord::StaticText, StaticTextXml(lines),
                                             true);
    }
    nvlcfg::CRecord* configRecord = nullptr;
};

TEST(DataTransportStaticText, AChangedStaticTextIsWrittenOnlyToRecordsThatAreNotHeldBack) {
    StaticTextPipeline p;
    p.Write(*p.r1, {{"F1", "hello world"}, {"F2", "second"}});
    p.SetStaticText({"AB"});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "ABllo world");
    EXPECT_EQ(p.Out(*p.r1, "F2"), "second");  // no line 2

    p.transport.SetRecordSuspension(*p.r1, true);
    p.SetStaticText({"CD"});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "ABllo world");
    p.transport.SetRecordSuspension(*p.r1, false);

    p.transport.GetHandlerCache()->SetGateBlocking(true);
    p.SetStaticText({"EF"});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "ABllo world");
    p.transport.GetHandlerCache()->SetGateBlocking(false);

    p.SetStaticText({"GH", "x"});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "GHllo world");
    EXPECT_EQ(p.Out(*p.r1, "F2"), "xecond");
}

TEST(DataTransportStaticText, PageRecordsCarryTheirStaticTextInEveryUpdate) {
    StaticTextPipeline p;
    p.recordSet->Properties().SetBool(nvldata::CRecordSet::prop_PageBased, true, true);
    p.SetStaticText({"X  Y"});
    p.Write(*p.r1, {{"F1", "abcdef"}, {"F0", "plain"}});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "XbcYef");
    EXPECT_EQ(p.Out(*p.r1, "F0"), "plain");  // no page row
}

TEST(DataTransportFormatting, FieldSettingsFormatTheOutputValue) {
    Pipeline p;
    nvldata::CFieldDef& f2 = p.recordSet->FieldDefs().GetByName("F2");
    f2.Properties().SetInt(nvldata::CFieldDef::prop_Length, 6, true);
    nvlcfg::CField& field = p.configSet->Fields().Add("F2");
    field.Properties().SetString(nvlcfg::CField::Alignment, "R", true);
    p.Write(*p.r1, {{"F2", "ab"}, {"F3", "ab"}});
    EXPECT_EQ(p.Out(*p.r1, "F2"), "    ab");
    EXPECT_EQ(p.Out(*p.r1, "F3"), "ab");
    // Back to the default alignment.
    field.Properties().SetPropertyNull(nvlcfg::CField::Alignment, true);
    p.Write(*p.r1, {{"F2", "cd"}});
    EXPECT_EQ(p.Out(*p.r1, "F2"), "cd");
}

TEST(DataTransportFormatting, APartialChangeIsAppliedAsAPartialUpdate) {
    Pipeline p;
    p.Write(*p.r1, {{"F0", "abcdef"}});
    {
        CScopedDataXact scope(p.data, CDataXactInfo::type_DataUpdate);
        p.r1->GetField("F0").SetValuePartial(1, "XY", 2, 0, nvldata::CValue::orh_ASCII);
    }
    EXPECT_EQ(p.Out(*p.r1, "F0"), "abXYef");
}

}  // namespace
}  // namespace dxptest
