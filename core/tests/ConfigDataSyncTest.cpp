// Configuration-to-data synchronisation: the build from a configuration, every kind of change
// kept in step, page rows and their interested handlers, and the interest rules.

#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

namespace {

namespace cfg = nvlcfg;
using nvldata::CConfigDataSync;
using nvldata::CData;
using nvldata::testing::LogCapture;

// The data model as text: handlers, record sets, field definitions and records in name order.
std::vector<std::string> Tree(const CData& data) {
    std::vector<std::string> lines;
    data.Handlers().ForEachItem([&](nvldata::CHandler& h) {
        lines.push_back(h.GetName());
        h.RecordSets().ForEachItem([&](nvldata::CRecordSet& rs) {
            lines.push_back(h.GetName() + "/" + rs.GetName());
            rs.FieldDefs().ForEachItem([&](nvldata::CFieldDef& f) {
                lines.push_back(h.GetName() + "/" + rs.GetName() + " field " + f.GetName());
            });
            rs.Records().ForEachItem([&](nvldata::CRecord& r) {
                lines.push_back(h.GetName() + "/" + rs.GetName() + " record " + r.GetName());
            });
        });
    });
    return lines;
}

// An array property as text, "null" when null.
template <class Set>
std::string ArrayText(const Set& set, unsigned int id) {
    if (set.IsPropertyNull(id)) return "null";
    std::uint64_t count = 0;
    const std::int32_t* values = set.GetPropertyArray(id, count);
    std::string text = "[";
    for (std::uint64_t i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

struct Models {
    cfg::CConfig config;
    CData data{true};
};

TEST(ConfigDataSync, BuildsTheDataModelFromTheConfiguration) {
    Models m;
    cfg::CHandler& h = m.config.Handlers().Add("H");
    h.Properties().SetPropertyString(cfg::CHandler::Partition, "12", true);
    h.Properties().SetPropertyString(cfg::CHandler::Class, "TcpIn", true);
    h.Properties().SetPropertyLong(cfg::CHandler::rt_HandId, 5, true);
    h.Properties().SetPropertyBool(cfg::CHandler::DelayedPageImages, true, true);
    cfg::CRecordSet& rs = h.RecordSets().Add("RS");
    rs.Properties().SetPropertyLong(cfg::CRecordSet::Partition, 3, true);
    rs.Properties().SetPropertyBool(cfg::CRecordSet::PageBased, false, true);
    rs.Records().Add("R1");
    rs.Records().Add("R2");
    cfg::CField& bid = rs.Fields().Add("BID");
    bid.Properties().SetPropertyLong(cfg::CField::Length, 8, true);
    bid.Properties().SetPropertyBool(cfg::CField::Contributed, true, true);
    rs.Fields().Add("ASK");
    m.config.Handlers().Add("Other").Properties().SetPropertyString(cfg::CHandler::Partition,
                                                                    "east", true);

    CConfigDataSync sync(m.config, m.data, true);
    EXPECT_EQ((std::vector<std::string>{"H", "H/RS", "H/RS field ASK", "H/RS field BID",
                                        "H/RS record R1", "H/RS record R2", "Other"}),
              Tree(m.data));
    const nvldata::CHandler& dh = m.data.Handlers().GetByName("H");
    EXPECT_EQ(12, dh.Properties().GetPropertyLong(nvldata::CHandler::prop_Partition));
    EXPECT_EQ("TcpIn", dh.Properties().GetPropertyString(nvldata::CHandler::prop_Class));
    EXPECT_TRUE(dh.Properties().GetPropertyBool(nvldata::CHandler::prop_DelayedPageImages));
    EXPECT_TRUE(dh.Properties().IsPropertyNull(nvldata::CHandler::prop_HandlerId));
    EXPECT_TRUE(m.data.Handlers().GetByName("Other").Properties().IsPropertyNull(
        nvldata::CHandler::prop_Partition));
    const nvldata::CRecordSet& drs = dh.RecordSets().GetByName("RS");
    EXPECT_EQ(3, drs.Properties().GetPropertyLong(nvldata::CRecordSet::prop_Partition));
    const nvldata::CFieldDef& dbid = drs.FieldDefs().GetByName("BID");
    EXPECT_EQ(8, dbid.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Length));
    EXPECT_TRUE(dbid.Properties().GetPropertyBool(nvldata::CFieldDef::prop_Contributed));
    // A static record set: fields and records without rt_Handlers interest no handler.
    EXPECT_EQ("[]", ArrayText(dbid.Properties(), nvldata::CFieldDef::prop_InterestedHandlers));
    EXPECT_EQ("[]", ArrayText(drs.Records().GetByName("R1").Properties(),
                              nvldata::CRecord::prop_InterestedHandlers));

    h.Properties().SetPropertyLong(cfg::CHandler::rt_HandId, 6, true);
    EXPECT_EQ(6, dh.Properties().GetPropertyLong(nvldata::CHandler::prop_HandlerId));
}

TEST(ConfigDataSync, KeepsInStepThroughAddsEditsRenamesAndRemoves) {
    Models m;
    CConfigDataSync sync(m.config, m.data, true);
    cfg::CHandler& h = m.config.Handlers().Add("H");
    cfg::CRecordSet& rs = h.RecordSets().Add("RS");
    rs.Properties().SetPropertyBool(cfg::CRecordSet::DynRecdBased, true, true);
    rs.Properties().SetPropertyLong(cfg::CRecordSet::MaxDynRecs, 50, true);
    rs.Records().Add("R1");
    rs.Fields().Add("BID").Properties().SetPropertyLong(cfg::CField::Length, 4, true);
    m.config.NotifyXactComplete();
    nvldata::CRecordSet& drs = m.data.Handlers().GetByName("H").RecordSets().GetByName("RS");
    nvldata::CRecord* r1 = &drs.Records().GetByName("R1");
    EXPECT_TRUE(drs.Properties().GetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords));
    EXPECT_EQ(50, drs.Properties().GetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords));
    EXPECT_EQ(4, drs.FieldDefs().GetByName("BID").Properties().GetPropertyLong(
                     nvldata::CFieldDef::prop_Length));

    rs.Records().Rename("R1", "R9");
    rs.Fields().Rename("BID", "BID1");
    m.config.Handlers().Rename("H", "H2");
    m.config.NotifyXactComplete();
    EXPECT_EQ(
        r1,
        &m.data.Handlers().GetByName("H2").RecordSets().GetByName("RS").Records().GetByName("R9"));
    EXPECT_EQ((std::vector<std::string>{"H2", "H2/RS", "H2/RS field BID1", "H2/RS record R9"}),
              Tree(m.data));

    // A dynamic-record set: a record without rt_Handlers interests every handler.
    rs.Records().Add("R3");
    const std::int32_t ids[] = {4};
    rs.Records().GetByName("R3").Properties().SetPropertyArray(cfg::CRecord::rt_Handlers, ids, 1,
                                                               true);
    rs.Records().GetByName("R3").Properties().SetPropertyNull(cfg::CRecord::rt_Handlers, true);
    EXPECT_EQ("null", ArrayText(drs.Records().GetByName("R3").Properties(),
                                nvldata::CRecord::prop_InterestedHandlers));
    // rt_Handlers of a record set that is not dynamic-field based: null.
    rs.Properties().SetPropertyArray(cfg::CRecordSet::rt_Handlers, ids, 1, true);
    EXPECT_EQ("null", ArrayText(drs.Properties(), nvldata::CRecordSet::prop_InterestedHandlers));
    rs.Properties().SetPropertyBool(cfg::CRecordSet::DynFldBased, true, true);
    EXPECT_EQ("[4]", ArrayText(drs.Properties(), nvldata::CRecordSet::prop_InterestedHandlers));

    rs.Fields().Remove("BID1");
    rs.Records().Remove("R9");
    h.RecordSets().Remove("RS");
    m.config.NotifyXactComplete();
    EXPECT_EQ((std::vector<std::string>{"H2"}), Tree(m.data));
    m.config.Handlers().Remove("H2");
    EXPECT_TRUE(Tree(m.data).empty());
}

TEST(ConfigDataSync, PageRowsAreMadeOnce) {
    LogCapture log;
    CData data(true);
    nvldata::CRecordSet& rs = data.Handlers().Add("H").RecordSets().Add("PAGES");
    for (const char* name : {"ROW01", "ROW05", "PRICE", "ROW"}) rs.FieldDefs().Add(name);
    CConfigDataSync::CreatePageRows(64, 3, rs);
    std::vector<std::string> names;
    rs.FieldDefs().ForEachItem([&](nvldata::CFieldDef& f) { names.push_back(f.GetName()); });
    EXPECT_EQ((std::vector<std::string>{"ROW01", "ROW02", "ROW03"}), names);
    const nvldata::CFieldDef& row2 = rs.FieldDefs().GetByName("ROW02");
    EXPECT_EQ(64, row2.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Length));
    EXPECT_EQ(2, row2.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Row));
    EXPECT_TRUE(row2.Properties().GetPropertyBool(nvldata::CFieldDef::prop_PadToLength));
    EXPECT_FALSE(row2.Properties().GetPropertyBool(nvldata::CFieldDef::prop_Calculated));
    const std::string line = "Created page row fields for record set [PAGES] (3 dropped, 2 added)";
    EXPECT_EQ(std::vector<std::string>{line}, log.At(btl::LOG_LEVEL_MESG));
    log.Clear();
    CConfigDataSync::CreatePageRows(64, 3, rs);
    EXPECT_TRUE(log.At(btl::LOG_LEVEL_MESG).empty());
}

TEST(ConfigDataSync, PageRowInterestsComeFromTheFieldsPlacedOnThem) {
    LogCapture log;
    Models m;
    cfg::CRecordSet& rs = m.config.Handlers().Add("H").RecordSets().Add("PAGE");
    rs.Properties().SetPropertyLong(cfg::CRecordSet::rt_PageWidth, 80, true);
    rs.Properties().SetPropertyLong(cfg::CRecordSet::rt_PageHeight, 3, true);
    rs.Properties().SetPropertyBool(cfg::CRecordSet::PageBased, true, true);
    struct Placed {
        const char* name;
        std::int32_t row;
        std::vector<std::int32_t> handlers;
        bool outputFormatting;
    };
    for (const Placed& p :
         {Placed{"A", 2, {7, 3}, false}, Placed{"B", 2, {3, 9}, true}, Placed{"C", 3, {}, false}}) {
        cfg::CField& f = rs.Fields().Add(p.name);
        f.Properties().SetPropertyLong(cfg::CField::Row, p.row, true);
        f.Properties().SetPropertyArray(cfg::CField::rt_Handlers, p.handlers.data(),
                                        p.handlers.size(), true);
        f.Properties().SetPropertyBool(cfg::CField::rt_OutputFormatting, p.outputFormatting, true);
    }
    CConfigDataSync sync(m.config, m.data, true);
    nvldata::CRecordSet& drs = m.data.Handlers().GetByName("H").RecordSets().GetByName("PAGE");
    EXPECT_EQ((std::vector<std::string>{"H", "H/PAGE", "H/PAGE field ROW01", "H/PAGE field ROW02",
                                        "H/PAGE field ROW03"}),
              Tree(m.data));
    auto interest = [&](const char* row) {
        return ArrayText(drs.FieldDefs().GetByName(row).Properties(),
                         nvldata::CFieldDef::prop_InterestedHandlers);
    };
    EXPECT_EQ("[]", interest("ROW01"));
    EXPECT_EQ("[3,7,9]", interest("ROW02"));
    EXPECT_EQ("[]", interest("ROW03"));
    EXPECT_TRUE(drs.FieldDefs().GetByName("ROW02").Properties().GetPropertyBool(
        nvldata::CFieldDef::prop_OutputFormatting));

    // Moving a field to another row takes effect when the transaction completes.
    rs.Fields().GetByName("B").Properties().SetPropertyLong(cfg::CField::Row, 1, true);
    m.config.NotifyXactComplete();
    EXPECT_EQ("[3,9]", interest("ROW01"));
    EXPECT_EQ("[3,7]", interest("ROW02"));

    // A taller page adds its rows.
    rs.Properties().SetPropertyLong(cfg::CRecordSet::rt_PageHeight, 4, true);
    EXPECT_NE(nullptr, drs.FieldDefs().FindByName("ROW04"));
}

TEST(ConfigDataSync, NullPageBasedCountsAsFalse) {
    Models m;
    cfg::CRecordSet& rs = m.config.Handlers().Add("H").RecordSets().Add("RS");
    rs.Fields().Add("BID");
    CConfigDataSync sync(m.config, m.data, true);
    rs.Fields().Add("ASK");
    m.config.NotifyXactComplete();
    EXPECT_EQ((std::vector<std::string>{"H", "H/RS", "H/RS field ASK", "H/RS field BID"}),
              Tree(m.data));
}

TEST(ConfigDataSync, ChangesForItemsTheDataModelLacksThrow) {
    Models m;
    m.config.Handlers().Add("H");
    CConfigDataSync sync(m.config, m.data, false);
    EXPECT_THROW(m.config.Handlers().GetByName("H").RecordSets().Add("RS"),
                 nvlcmn::CNotFoundException);
}

}  // namespace
