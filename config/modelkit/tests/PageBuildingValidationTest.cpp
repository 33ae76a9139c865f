// Page builder layouts of a record set and its page records, and record set counts by kind.
#include <ConfigModelKit/ConfigValidation.h>
#include <ConfigModelKit/RecordSetsValidationHelper.h>

#include <XmlConfigStore/PageBuilderLayoutProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/ResidualProps.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "ModelKitTestSupport.h"

using namespace modelkittest;
using Layout = CPageBuilderLayoutProps::Config;
using Area = CPageBuilderLayoutProps::DynamicArea;
using Region = CPageBuilderLayoutProps::Region;

namespace {

Area MakeArea(int id, int row, int col, int width, int height, const char* source, int link = -1) {
    Area a;
    a.id = id;
    a.position.row = row;
    a.position.col = col;
    a.width = width;
    a.height = height;
    a.sourcerecordset = source;
    a.link = link;
    return a;
}

Region MakeRegion(int row, int col, int width, const char* source, const char* field) {
    Region r;
    r.position.row = row;
    r.position.col = col;
    r.width = width;
    r.sourcerecordset = source;
    r.sourcerecord = "X1";
    r.sourcefield = field;
    return r;
}

Layout Master() {
    Layout layout;
    layout.rows = 10;
    layout.cols = 40;
    layout.startupdelay = 10;
    layout.updateinterval = 1;
    return layout;
}

struct Codes {
    std::set<int> recordSet;  // 40 to 62 of record set PB
    std::set<int> page;       // 2 to 24 of record PAGE
};

// An input page builder handler with the dynamic record sets SRC and SRC2, the dynamic-fields
// record set FLD, and the page builder record set PB (optionally with page record PAGE).
Codes Check(const Layout& master, const Layout* page) {
    nvlcfg::CConfig config;
    H& h = AddHandler(config, "H", "TIN", 0x10000000 | 0x1);
    for (const char* name : {"SRC", "SRC2", "FLD"}) {
        RS& source = AddRecordSet(h, name);
        source.Properties().SetBool(RS::DynRecdBased, true, false);
        source.Properties().SetBool(RS::DynFldBased, std::string(name) == "FLD", false);
        AddField(source, "F");
        AddRecord(source, "X1");
    }
    RS& pb = AddRecordSet(h, "PB");
    pb.Properties().SetBool(RS::PageBuildBased, true, false);
    CPrivatePropertyXML xml;
    CPageBuilderLayoutProps props;
    props.SetConfig(master);
    xml.PrivatePropertytoXmlConfigStore(&props, &pb, RS::PageBuildCfg);
    if (page != nullptr) {
        R& record = AddRecord(pb, "PAGE");
        Layout pageLayout = *page;
        pageLayout.pagerecord = true;
        CPageBuilderLayoutProps pageProps;
        pageProps.SetConfig(pageLayout);
        xml.PrivatePropertytoXmlConfigStore(&pageProps, &record, R::PageBuilder);
    }
    CConfigValidation validation;
    validation.Validate(&config, false);
    Codes codes;
    for (const auto& [recordSet, type] : validation.GetInvalidRecordSets())
        if (recordSet->GetName() == "PB" && type >= 40 && type <= 62) codes.recordSet.insert(type);
    for (const auto& [record, type] : validation.GetInvalidRecords())
        if (record->GetName() == "PAGE") codes.page.insert(type);
    return codes;
}

TEST(PageBuildingValidationTest, RecordSetLayouts) {
    struct Case {
        const char* name;
        std::function<void(Layout&)> change;
        std::set<int> expected;
    } cases[] = {
        {"valid", [](Layout& l) { l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC")); }, {}},
        {"no start-up delay", [](Layout& l) { l.startupdelay = 0, l.updateinterval = 0; }, {42}},
        {"region on the area's first row",
         [](Layout& l) {
             l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC"));
             l.regions.push_back(MakeRegion(2, 2, 5, "SRC", "F"));
         },
         {}},
        {"region one row lower",
         [](Layout& l) {
             l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC"));
             l.regions.push_back(MakeRegion(3, 2, 5, "SRC", "F"));
         },
         {45}},
        {"area source has dynamic fields",
         [](Layout& l) { l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "FLD")); },
         {50}},
        {"area over static text below its first row",
         [](Layout& l) {
             l.areas.push_back(MakeArea(1, 3, 0, 10, 4, "SRC"));
             l.statictext = {"", "", "", "", "   x"};
         },
         {52}},
        {"static text on the area's first row",
         [](Layout& l) {
             l.areas.push_back(MakeArea(1, 3, 0, 10, 4, "SRC"));
             l.statictext = {"", "", "title", "", "             beside"};
         },
         {}},
        {"link to a missing area",
         [](Layout& l) { l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC", 7)); },
         {54}},
        {"link to an earlier area with another source",
         [](Layout& l) {
             l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC"));
             l.areas.push_back(MakeArea(2, 2, 20, 10, 3, "SRC2", 1));
         },
         {62}},
        {"link to a later area with another source",
         [](Layout& l) {
             l.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC", 2));
             l.areas.push_back(MakeArea(2, 2, 20, 10, 3, "SRC2"));
         },
         {}},
        {"blank static text under a region, text ending before another",
         [](Layout& l) {
             l.regions.push_back(MakeRegion(1, 0, 3, "SRC", "F"));
             l.regions.push_back(MakeRegion(2, 10, 3, "SRC", "F"));
             l.statictext = {"   abc", "ab"};
         },
         {}},
        {"region past the last column",
         [](Layout& l) { l.regions.push_back(MakeRegion(1, 38, 3, "SRC", "F")); },
         {58}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout master = Master();
        c.change(master);
        EXPECT_EQ(Check(master, nullptr).recordSet, c.expected);
    }
}

TEST(PageBuildingValidationTest, PageLayoutsAgainstTheMaster) {
    struct Case {
        const char* name;
        std::function<void(Layout& master, Layout& page)> change;
        std::set<int> expected;
    } cases[] = {
        {"page text shares the master's characters",
         [](Layout& m, Layout& p) {
             m.statictext = {"A   "};
             p.statictext = {"A  B"};
         },
         {}},
        {"page text differs from the master's",
         [](Layout& m, Layout& p) {
             m.statictext = {"X   "};
             p.statictext = {"A  B"};
         },
         {8}},
        {"page area sourced from dynamic fields",
         [](Layout&, Layout& p) { p.areas.push_back(MakeArea(1, 2, 0, 10, 3, "FLD")); },
         {12}},
        {"master area under a page region",
         [](Layout& m, Layout& p) {
             m.areas.push_back(MakeArea(1, 2, 0, 10, 3, "SRC"));
             p.regions.push_back(MakeRegion(3, 0, 4, "SRC", "F"));
         },
         {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout master = Master();
        Layout page;
        c.change(master, page);
        const Codes codes = Check(master, &page);
        EXPECT_TRUE(codes.recordSet.empty());
        EXPECT_EQ(codes.page, c.expected);
    }
}

void SetResidual(RS& rs, bool enabled, CResidualProps::EResidualFilter filter) {
    CResidualProps bag;
    CResidualProps::Config cfg;
    cfg.enabled = enabled;
    cfg.filter = filter;
    bag.SetConfig(cfg);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &rs, RS::Residual);
}

TEST(RecordSetsValidationHelperTest, CountsByKind) {
    nvlcfg::CConfig config;
    H& h = AddHandler(config, "H", "TIN", 0x1);
    AddHandler(config, "EMPTY", "TIN", 0x1);
    AddRecordSet(h, "STATIC");
    RS& dyn = AddRecordSet(h, "DYN");
    dyn.Properties().SetBool(RS::DynRecdBased, true, false);
    SetResidual(dyn, true, CResidualProps::Logical);
    RS& fields = AddRecordSet(h, "FIELDS");
    fields.Properties().SetBool(RS::DynRecdBased, true, false);
    fields.Properties().SetBool(RS::DynFldBased, true, false);
    fields.Properties().SetBool(RS::DynamicPage, true, false);
    fields.Properties().SetBool(RS::PageBased, true, false);
    fields.Properties().SetInt(RS::PageType, 3, false);
    SetResidual(fields, true, CResidualProps::Page);
    RS& dynPage = AddRecordSet(h, "DYNPAGE");
    dynPage.Properties().SetBool(RS::DynRecdBased, true, false);
    dynPage.Properties().SetBool(RS::DynamicPage, true, false);
    dynPage.Properties().SetBool(RS::PageBased, true, false);
    dynPage.Properties().SetInt(RS::PageType, 3, false);
    SetResidual(dynPage, false, CResidualProps::Page);
    RS& page = AddRecordSet(h, "PAGE");
    page.Properties().SetBool(RS::PageBased, true, false);  // page type null: counted as 0

    CRecordSetsValidationHelper counts(&config, "H");
    EXPECT_EQ(counts.GetRecordSetCount(), 5u);
    EXPECT_EQ(counts.GetNormalDynamicRecordSetCount(), 1u);
    EXPECT_EQ(counts.GetDynamicFieldRecordSetCount(), 1u);
    EXPECT_EQ(counts.GetDynamicPageRecordSetCount(), 1u);
    CRecordSetsValidationHelper::PageTypeCounts types{{9, 9}};
    counts.GetNormalPageTypeCounts(types);
    EXPECT_EQ(types, (CRecordSetsValidationHelper::PageTypeCounts{{0, 1}}));
    counts.GetDynamicPageTypeCounts(types);
    EXPECT_EQ(types, (CRecordSetsValidationHelper::PageTypeCounts{{3, 2}}));
    EXPECT_EQ(counts.GetResidualRecordSetCount(), 2u);
    EXPECT_EQ(counts.GetResidualLogicalRecordSetCount(), 1u);
    EXPECT_EQ(counts.GetResidualPageRecordSetCount(), 1u);

    const CRecordSetsValidationHelper copy = counts;
    EXPECT_EQ(copy.GetResidualRecordSetCount(), 2u);
    CRecordSetsValidationHelper empty(&config, "EMPTY");
    EXPECT_EQ(empty.GetRecordSetCount(), 0u);
    empty.GetNormalPageTypeCounts(types);
    EXPECT_TRUE(types.empty());
}

}  // namespace
