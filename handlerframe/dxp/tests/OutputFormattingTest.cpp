// Output values shaped by their field settings (scale, width, alignment, mapped strings), and
// the records offered again when a dynamic configuration change concerns them.

#include <XmlConfigStore/MappedStringProps.h>
#include <XmlConfigStore/OutputControlProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordStaticTextProps.h>
#include <XmlConfigStore/ValidationProps.h>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;

struct FormatCase {
    const char* name;
    int length;
    int scale;
    const char* alignment;
    const char* input;
    const char* output;
    int overlengthWarnings;
};

TEST(DataTransportFormatting, FieldSettingsShapeTheValueToTheFieldWidth) {
    const FormatCase cases[] = {
        {"scale 2", 10, 2, "L", "1.5", "150", 0},
        {"cut to the width", 4, 0, "R", "ABCDEFGHIJ", "ABCD", 1},
        {"right aligned", 6, 0, "R", "12", "    12", 0},
    };
    for (const FormatCase& c : cases) {
        Pipeline p;
        p.recordSet->FieldDefs().GetByName("F2").Properties().SetInt(
            nvldata::CFieldDef::prop_Length, c.length, true);
        nvlcfg::CField& field = p.configSet->Fields().Add("F2");
        field.Properties().SetInt(nvlcfg::CField::ScaleFactor, c.scale, true);
        field.Properties().SetString(nvlcfg::CField::Alignment, c.alignment, true);
        p.Write(*p.r1, {{"F2", c.input}});
        EXPECT_EQ(p.Out(*p.r1, "F2"), c.output) << c.name;
        EXPECT_EQ(p.r1->GetField("F2").GetValue(0).GetOrigReprHint(), nvldata::CValue::orh_ASCII)
            << c.name;
        // One warning for the cut value, whichever stage cut it first.
        EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN, "Overlength"), c.overlengthWarnings)
            << c.name;
    }
}

void SetMappedStrings(Pipeline& p, const std::map<std::string, std::string>& codes) {
    CMappedStringProps::Config config;
    config.definitions["CODES"].mappings = codes;
    CMappedStringProps bag;
    bag.SetConfig(config);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, p.configHandler,
                                                          nvlcfg::CHandler::MappedStrings);
}

TEST(DataTransportFormatting, AMappedStringReplacesACode) {
    Pipeline p;
    nvlcfg::CField& field = p.configSet->Fields().Add("F1");
    field.Properties().SetString(nvlcfg::CField::MappedFormat, "CODES", true);
    p.Write(*p.r1, {{"F1", "A1"}});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "A1");  // no such table yet
    SetMappedStrings(p, {{"A1", "Alpha"}, {"B2", "Bravo"}});
    p.Write(*p.r1, {{"F1", "B2"}});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "Bravo");
    p.Write(*p.r1, {{"F1", "ZZ"}});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "ZZ");
    field.Properties().SetString(nvlcfg::CField::MappedFormat, "OTHER", true);
    p.Write(*p.r1, {{"F1", "A1"}});
    EXPECT_EQ(p.Out(*p.r1, "F1"), "A1");
}

// A dynamic change inside a data transaction, then the release pass that sends what it offered.
template <class Change>
Strings Dynamic(Pipeline& p, Change change) {
    p.watch.Take();
    {
        CScopedDataXact scope(p.data, CDataXactInfo::type_Unknown);
        change();
        p.transport.OnConfigXactApplied(false);
    }
    p.transport.OnObjectSignalled(nullptr);
    Strings out = p.watch.Take();
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DataTransportReconfiguration, ADynamicChangeOffersAgainExactlyWhatItConcerns) {
    Pipeline p;
    nvlcfg::CField& f1 = p.configSet->Fields().Add("F1");
    nvlcfg::CRecord& configR1 = p.configSet->Records().Add("R1");
    p.recordSet->FieldDefs().GetByName("F1").Properties().SetInt(nvldata::CFieldDef::prop_Length,
                                                                  6, true);
    p.recordSet->FieldDefs().GetByName("F0").Properties().SetInt(nvldata::CFieldDef::prop_Row, 1,
                                                                  true);
    p.transport.OnConfigXactApplied(true);
    p.Write(*p.r1, {{"F0", "a"}, {"F1", "b"}});
    p.Write(*p.r2, {{"F0", "c"}, {"F1", "d"}});

    // A field's formatting: that field of every record, formatted anew.
    EXPECT_EQ(Dynamic(p, [&] { f1.Properties().SetString(nvlcfg::CField::Alignment, "R", true); }),
              (Strings{"R1.F1=     b", "R2.F1=     d"}));

    // Nothing changed: nothing is offered.
    EXPECT_TRUE(Dynamic(p, [] {}).empty());

    // A validation rule: every field of every record, compared with what went out.
    EXPECT_TRUE(Dynamic(p, [&] {
                    CValidationProps::Config rules;
                    rules.rules["R"].formula = "1";
                    CValidationProps bag;
                    bag.SetConfig(rules);
                    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(
                        &bag, p.configSet, nvlcfg::CRecordSet::Validation);
                }).empty());
    EXPECT_EQ(p.Out(*p.r2, "F1"), "     d");

    // A trigger field: records wait for it from now on.
    Dynamic(p, [&] {
        COutputControlProps::Config control;
        control.enableTriggering = true;
        control.triggerField = "F4";
        COutputControlProps bag;
        bag.SetConfig(control);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, p.configSet,
                                                              nvlcfg::CRecordSet::OutputControl);
    });
    p.Write(*p.r1, {{"F0", "w"}});
    EXPECT_TRUE(p.watch.Take().empty());
    p.Write(*p.r1, {{"F4", "go"}});
    EXPECT_EQ(p.Out(*p.r1, "F0"), "w");

    // A static text: only the record whose text changed.
    p.recordSet->Properties().SetBool(nvldata::CRecordSet::prop_PageBased, true, true);
    const Strings staticText = Dynamic(p, [&] {
        CRecordStaticTextProps bag;
        bag.SetConfig({{"XY"}});
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &configR1,
                                                              nvlcfg::CRecord::StaticText);
    });
    EXPECT_FALSE(staticText.empty());
    for (const std::string& write : staticText) EXPECT_EQ(write.rfind("R1.", 0), 0u) << write;
    EXPECT_EQ(p.Out(*p.r1, "F0"), "X");
}

}  // namespace
}  // namespace dxptest
