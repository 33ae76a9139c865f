// The outgoing transaction builders on a small live data model: who receives each field, how
// fields group into chunks, and how partial updates are written.

#include <HandlerFrame/DataXactBuilder.h>

#include <PlexaroCore/DataModel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nvldata::CDataXact;
using nvldata::CRecipients;
using nvldata::CValue;
using nvlhand::impl::CDataXactBuilder;
using nvlhand::impl::CDataXactBuilderHandler;
using nvlhand::impl::CDataXactBuilderStatusTool;

std::string Ids(const std::int32_t* first, const std::int32_t* last) {
    std::string out = "[";
    for (const std::int32_t* id = first; id != last; ++id)
        out += (id == first ? "" : ",") + std::to_string(*id);
    return out + "]";
}

// Renders the operations that concern field values, one line each.
struct Rendering : nvldata::IDataXactApply {
    std::vector<std::string> ops;
    void OnBeginAdd(CDataXact::Entity, const std::string&) override {}
    void OnBeginEditById(CDataXact::Entity, std::int32_t) override {}
    void OnBeginEditByName(CDataXact::Entity, const std::string&) override {}
    void OnEndEdit() override {}
    void OnEditPropertyArray(std::uint32_t, const std::vector<std::int32_t>&) override {}
    void OnEditPropertyString(std::uint32_t, const std::string&) override {}
    void OnEditPropertyBool(std::uint32_t, bool) override {}
    void OnEditPropertyLong(std::uint32_t, std::int32_t) override {}
    void OnEditPropertyNull(std::uint32_t) override {}
    void OnRemove(CDataXact::Entity, const std::string&) override {}
    void OnUpdateField(std::uint64_t fid, std::uint64_t layer, const CValue* value) override {
        ops.push_back("update " + std::to_string(fid) + "@" + std::to_string(layer) + "=" +
                      value->GetRawString());
    }
    void OnUpdateFieldPartial(std::uint64_t fid, std::uint64_t, const std::string& text,
                              std::uint64_t offset, std::int64_t,
                              CValue::EOrigReprHint hint) override {
        ops.push_back("partial " + std::to_string(fid) + " '" + text + "'@" +
                      std::to_string(offset) + " hint " + std::to_string(hint));
    }
    void OnUpdatePostUser(std::uint64_t fid, std::uint64_t, std::uint32_t address,
                          std::uint32_t id) override {
        ops.push_back("postuser " + std::to_string(fid) + " " + std::to_string(address) + "/" +
                      std::to_string(id));
    }
    void OnResetPostUser(std::uint64_t fid, std::uint64_t) override {
        ops.push_back("nopostuser " + std::to_string(fid));
    }
    void OnBeginChunk(const std::int32_t* first, const std::int32_t* last) override {
        ops.push_back("chunk " + Ids(first, last));
    }
    void OnEndChunk() override { ops.push_back("endchunk"); }
};

std::vector<std::string> Render(const CDataXact& xact) {
    Rendering rendering;
    xact.Apply(&rendering, false);
    return rendering.ops;
}

struct Model {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    nvldata::CRecordSet& recordSet = handler.RecordSets().Add("RS");
    nvldata::CFieldDef& f0 = recordSet.FieldDefs().Add("F0");
    nvldata::CFieldDef& f1 = recordSet.FieldDefs().Add("F1");
    nvldata::CFieldDef& f2 = recordSet.FieldDefs().Add("F2");
    nvldata::CRecord& record = recordSet.Records().Add("R");

    static void SetList(auto& item, std::uint32_t prop, const std::vector<std::int32_t>& ids) {
        item.Properties().SetPropertyArray(prop, ids.data(), ids.size(), false);
    }
    void FieldList(nvldata::CFieldDef& def, const std::vector<std::int32_t>& ids) {
        SetList(def, nvldata::CFieldDef::prop_InterestedHandlers, ids);
    }
    void RecordList(const std::vector<std::int32_t>& ids) {
        SetList(record, nvldata::CRecord::prop_InterestedHandlers, ids);
    }
    void RecordSetList(const std::vector<std::int32_t>& ids) {
        SetList(recordSet, nvldata::CRecordSet::prop_InterestedHandlers, ids);
    }
};

std::string AllRecipients(const CDataXactBuilder& builder) {
    const CRecipients all = builder.GetAllRecipients();
    return Ids(all.ids, all.ids + all.count);
}

TEST(DataXactBuilder, EmptyBuilderHasNoRecipientsAndWritesNothing) {
    CDataXactBuilder builder;
    EXPECT_EQ(builder.GetAllRecipients().ids, nullptr);
    EXPECT_EQ(builder.GetAllRecipients().count, 0u);
    CDataXact xact;
    builder.WriteFields(xact, 0);
    EXPECT_EQ(xact.GetOpsCount(), 0u);
}

TEST(DataXactBuilder, FieldsWithOneRecipientListTravelWithoutChunks) {
    Model m;
    m.RecordSetList({2, 3});
    const CValue a("a", CValue::orh_ASCII), b("b", CValue::orh_ASCII);
    CDataXactBuilderHandler builder;
    builder.OnUTEField(m.record, m.f0.GetID(), a);
    builder.OnUTEField(m.record, m.f1.GetID(), b);
    CDataXact xact;
    builder.WriteFields(xact, 0);
    EXPECT_EQ(AllRecipients(builder), "[2,3]");
    EXPECT_EQ(Render(xact),
              (std::vector<std::string>{"update " + std::to_string(m.f0.GetID()) + "@0=a",
                                        "update " + std::to_string(m.f1.GetID()) + "@0=b"}));
}

TEST(DataXactBuilder, SameIdsInAnotherOrderFormTwoChunks) {
    const std::int32_t ascending[] = {2, 3};
    const std::int32_t descending[] = {3, 2};
    const CValue a("a", CValue::orh_ASCII), b("b", CValue::orh_ASCII), c("c", CValue::orh_ASCII);
    CDataXactBuilder builder;
    builder.AddField({ascending, 2}, 1, a);
    builder.AddField({descending, 2}, 2, b);
    builder.AddField({ascending, 2}, 3, c);
    EXPECT_EQ(AllRecipients(builder), "[2,3]");
    CDataXact xact;
    builder.WriteFields(xact, 0);
    // Fields are grouped by recipient list, each group in its own chunk.
    EXPECT_EQ(Render(xact),
              (std::vector<std::string>{"chunk [2,3]", "update 1@0=a", "update 3@0=c", "endchunk",
                                        "chunk [3,2]", "update 2@0=b", "endchunk"}));
}

TEST(DataXactBuilder, RecipientsComeFromRecordThenFieldThenRecordSet) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> record, field, recordSet;  // empty: null
        const char* expected;                                // "" : field left out
    };
    const std::vector<Case> cases = {
        {"record set only", {}, {}, {4, 5}, "[4,5]"},
        {"field over record set", {}, {6}, {4, 5}, "[6]"},
        {"nobody", {}, {}, {}, "[]"},
        {"static record equal to field", {2, 3}, {2, 3}, {9}, "[2,3]"},
        {"static record intersected", {1, 3, 5, 7}, {2, 3, 7, 8}, {}, "[3,7]"},
        {"static record disjoint", {1, 2}, {3}, {}, "[]"},
        {"static record, field without list", {1, 2}, {}, {1, 2}, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        if (!c.record.empty()) m.RecordList(c.record);
        if (!c.field.empty()) m.FieldList(m.f0, c.field);
        if (!c.recordSet.empty()) m.RecordSetList(c.recordSet);
        const CValue a("a", CValue::orh_ASCII);
        CDataXactBuilderHandler builder;
        builder.OnUTEField(m.record, m.f0.GetID(), a);
        EXPECT_EQ(AllRecipients(builder), c.expected);
        CDataXact xact;
        builder.WriteFields(xact, 0);
        EXPECT_EQ(Render(xact).size(), std::string(c.expected) == "[]" ? 0u : 1u);
    }
}

TEST(DataXactBuilder, StaticRecordFieldWithoutListDoesNotStopTheOtherFields) {
    Model m;
    m.RecordList({2});
    m.FieldList(m.f1, {2});
    const CValue a("a", CValue::orh_ASCII), b("b", CValue::orh_ASCII);
    CDataXactBuilderHandler builder;
    builder.OnUTEField(m.record, m.f0.GetID(), a);
    builder.OnUTEField(m.record, m.f1.GetID(), b);
    CDataXact xact;
    builder.WriteFields(xact, 0);
    EXPECT_EQ(AllRecipients(builder), "[2]");
    EXPECT_EQ(Render(xact),
              std::vector<std::string>{"update " + std::to_string(m.f1.GetID()) + "@0=b"});
}

TEST(DataXactBuilder, PartialUpdates) {
    Model m;
    m.RecordSetList({2});
    m.f1.Properties().SetPropertyBool(nvldata::CFieldDef::prop_OutputFormatting, true, false);
    CValue text("abcdef", CValue::orh_ASCII);
    CValue tracked("uvwxyz", CValue::orh_ASCII);
    tracked.SetPostUser(7, 9);
    const std::string f0 = std::to_string(m.f0.GetID()), f1 = std::to_string(m.f1.GetID());

    CDataXactBuilderHandler builder;
    builder.OnUTEFieldPartial(m.record, m.f0.GetID(), text, 2, 4);
    builder.OnUTEFieldPartial(m.record, m.f0.GetID(), tracked, 1, 2);
    builder.OnUTEFieldPartial(m.record, m.f0.GetID(), text, 3, 3);  // empty range: full
    builder.OnUTEFieldPartial(m.record, m.f1.GetID(), text, 2, 4);  // formatted: full
    CDataXact xact;
    builder.WriteFields(xact, 0);
    EXPECT_EQ(Render(xact), (std::vector<std::string>{
                                "nopostuser " + f0, "partial " + f0 + " 'cd'@2 hint 16",
                                "postuser " + f0 + " 7/9", "partial " + f0 + " 'v'@1 hint 16",
                                "update " + f0 + "@0=abcdef", "update " + f1 + "@0=abcdef"}));
}

TEST(DataXactBuilder, StatusToolVariantWritesStraightIntoTheTransaction) {
    Model m;
    CDataXact xact;
    const CValue text("abcdef", CValue::orh_ASCII);
    CDataXactBuilderStatusTool builder(xact, 1);
    builder.OnUTEField(m.record, 5, text);
    builder.OnUTEFieldPartial(m.record, 6, text, 0, 3);
    EXPECT_EQ(Render(xact), (std::vector<std::string>{"update 5@1=abcdef", "nopostuser 6",
                                                      "partial 6 'abc'@0 hint 16"}));
}

TEST(DataXactBuilder, ResetEmptiesForReuseAndFullTickWritesEveryField) {
    Model m;
    m.FieldList(m.f0, {2});
    m.FieldList(m.f1, {3});
    std::map<std::uint64_t, CValue> fields;
    fields.emplace(m.f1.GetID(), CValue("b", CValue::orh_ASCII));
    fields.emplace(m.f0.GetID(), CValue("a", CValue::orh_ASCII));
    fields.emplace(m.f2.GetID(), CValue("c", CValue::orh_ASCII));
    CDataXactBuilderHandler builder;
    CDataXact xact;
    builder.WriteFullTickFields(xact, 0, m.record, fields);
    EXPECT_EQ(AllRecipients(builder), "[2,3]");
    EXPECT_EQ(Render(xact).size(), 3u);
    builder.Reset();
    EXPECT_EQ(AllRecipients(builder), "[]");
    const CValue a("a", CValue::orh_ASCII);
    builder.OnUTEField(m.record, m.f1.GetID(), a);
    EXPECT_EQ(AllRecipients(builder), "[3]");
}

}  // namespace
