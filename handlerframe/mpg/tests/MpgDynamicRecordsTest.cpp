// Dynamic record sets: records made and dropped with the source's records, named after the
// source record or after a name field (waiting for a name another record holds), and dynamic
// fields following the source's fields.

#include "MpgTestModels.h"

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace mpgtest;
using plexaro::testing::LogCapture;

constexpr std::int32_t c_bid = 0;
constexpr std::int32_t c_name = 1;

// Out/Quotes, a dynamic record set fed by source S1 = In/Prices (fields BID and NAME).
struct DynamicSet {
    OutputHandler out;
    cfg::CRecordSet* rs = nullptr;
    std::string sourceSet;

    // sourceSet: the input record set; a name of its own keeps a test apart from the
    // subscriptions earlier tests left for collection.
    DynamicSet(bool softRemoval, const char* nameField, bool dynamicFields = false,
               bool complete = true, const std::string& sourceSet = "Prices")
        : out(softRemoval), sourceSet(sourceSet) {
        rs = &out.AddRecordSet("Quotes", false, 0, 0, true, dynamicFields);
        cfg::CSource& source = OutputHandler::AddSource(*rs, "S1", "In", sourceSet);
        if (nameField != nullptr)
            source.Properties().SetPropertyString(cfg::CSource::DRNameSourceField, nameField,
                                                  true);
        if (!dynamicFields) OutputHandler::AddField(*rs, "BID", "S1", "BID");
        if (complete) out.Complete();
    }

    nvldata::CRecordSet& Data() {
        return out.data.Handlers().GetByName("Out").RecordSets().GetByName("Quotes");
    }
    // The named records in name order; "(deleted)" marks a record marked deleted.
    std::string Names() {
        std::vector<std::string> names;
        Data().Records().ForEachItem([&](nvldata::CRecord& r) {
            const auto& props = r.Properties();
            const bool deleted = !props.IsPropertyNull(nvldata::CRecord::prop_Deleted) &&
                                 props.GetPropertyBool(nvldata::CRecord::prop_Deleted);
            names.push_back(r.GetName() + (deleted ? "(deleted)" : ""));
        });
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
        return text;
    }
    void Announce() {
        InputXact x("In", true);
        x.AddSet(sourceSet, 7, false, {"BID", "NAME"}).EndSet();
        out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    }
    // Adds or edits source record `record`; a null name sends no name field.
    void Send(const std::string& record, const std::string& bid, const char* name = nullptr) {
        InputXact x;
        x.EditSet(7).AddRecord(record).Set(c_bid, bid);
        if (name != nullptr) x.Set(c_name, name);
        x.EndRecord().EndSet();
        out.Apply(x.Done());
    }
    void Rename(const std::string& record, const std::string& name) {
        InputXact x;
        x.EditSet(7).EditRecord(record).Set(c_name, name).EndRecord().EndSet();
        out.Apply(x.Done());
    }
    void Remove(const std::string& record) {
        InputXact x;
        x.EditSet(7).RemoveRecord(record).EndSet();
        out.Apply(x.Done());
    }
};

TEST(DynamicRecords, FollowTheSourceRecordsAndGoWithThem) {
    struct Case {
        bool soft;
        const char* afterRemoval;
    };
    for (const Case& c : {Case{false, "A"}, Case{true, "A,B(deleted)"}}) {
        SCOPED_TRACE(c.soft ? "soft removal" : "removal");
        LogCapture log;
        DynamicSet set(c.soft, nullptr, false, true, c.soft ? "PricesSoft" : "Prices");
        set.Announce();
        set.Send("A", "1.10");
        set.Send(" B ", "1.20");
        EXPECT_EQ("A,B", set.Names());
        EXPECT_EQ("1.10", set.out.Text("Quotes", "A", "BID"));
        EXPECT_EQ("1.20", set.out.Text("Quotes", "B", "BID"));

        set.Remove("B");
        EXPECT_EQ(c.afterRemoval, set.Names());
        // Seen again, B is a record again (with soft removal the one marked deleted).
        set.Send("B", "1.30");
        EXPECT_EQ("A,B", set.Names());
        EXPECT_EQ("1.30", set.out.Text("Quotes", "B", "BID"));
        std::string sourceRecord;
        EXPECT_TRUE(set.out.engine->LookupSourceRecord("Quotes", "S1", "B", sourceRecord));
        EXPECT_EQ("B", sourceRecord);
        EXPECT_TRUE(log.Errors().empty());
    }
}

TEST(DynamicRecords, ARecordRemovedElsewhereIsNoLongerWritten) {
    LogCapture log;
    DynamicSet set(false, nullptr, false, true, "Feed");
    set.Announce();
    set.Send("A", "1.10");
    set.Data().Records().Remove("A");
    set.Send("A", "1.20");
    EXPECT_EQ("", set.Names());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "received a field update for a dropped dynamic "
                                                 "record"));
}

TEST(DynamicRecords, SeenBeforeTheFirstConfigurationCompletesAreMadeWhenItDoes) {
    DynamicSet set(false, nullptr, false, false, "Early");
    set.Announce();
    set.Send("B", "1.20");
    set.Send("A", "1.10");
    EXPECT_EQ("", set.Names());
    set.out.Complete();
    EXPECT_EQ("A,B", set.Names());
    EXPECT_EQ("1.10", set.out.Text("Quotes", "A", "BID"));
    EXPECT_EQ("1.20", set.out.Text("Quotes", "B", "BID"));
}

TEST(DynamicRecordNames, ATakenNameIsGrantedToTheOldestWaiterOnTheTickAfterItsRelease) {
    LogCapture log;
    DynamicSet set(false, "NAME", false, true, "Names1");
    set.Announce();
    set.Send("s1", "1.10", "X");
    set.Send("s2", "1.20", "X");
    set.Send("s3", "1.30", "X");
    EXPECT_EQ("X", set.Names());
    EXPECT_EQ("1.10", set.out.Text("Quotes", "X", "BID"));
    EXPECT_EQ(2, log.Count(btl::LOG_LEVEL_WARN,
                           "Failed to add Dynamic Record [X] to Record Set [Quotes]. A Record "
                           "with that name already exists. Will retry later if name becomes "
                           "available. "));

    set.Remove("s1");
    EXPECT_EQ("", set.Names());
    set.out.engine->OnTick();
    // s2 waited first; its values went with it while it had no name.
    EXPECT_EQ("X", set.Names());
    EXPECT_EQ("1.20", set.out.Text("Quotes", "X", "BID"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO,
                           "Successfully assigned previously unavailable name to Dynamic "
                           "Record [X] in Record Set [Quotes]."));
    std::string sourceRecord;
    EXPECT_TRUE(set.out.engine->LookupSourceRecord("Quotes", "S1", "X", sourceRecord));
    EXPECT_EQ("s2", sourceRecord);

    // s3 keeps waiting, and gets the name when s2 gives it up for another.
    set.out.engine->OnTick();
    EXPECT_EQ("X", set.Names());
    set.Rename("s2", "W");
    EXPECT_EQ("W", set.Names());
    set.out.engine->OnTick();
    EXPECT_EQ("W,X", set.Names());
    EXPECT_EQ("1.30", set.out.Text("Quotes", "X", "BID"));
    EXPECT_EQ("1.20", set.out.Text("Quotes", "W", "BID"));
    EXPECT_TRUE(set.out.engine->LookupSourceRecord("Quotes", "S1", "X", sourceRecord));
    EXPECT_EQ("s3", sourceRecord);
    EXPECT_TRUE(log.Errors().empty());
}

TEST(DynamicRecordNames, ARenamedRecordLeavesNoRecordUnderItsOldName) {
    LogCapture log;
    DynamicSet set(false, "NAME", false, true, "Names4");
    set.Announce();
    set.Send("s1", "1.10", "A");
    set.Send("s2", "1.20", "B");
    set.Rename("s2", "C");
    EXPECT_EQ("A,C", set.Names());
    EXPECT_EQ("1.20", set.out.Text("Quotes", "C", "BID"));
    // Renamed to a name another record holds: the old name goes at once, and the record waits
    // without a name, keeping its values, until the holder lets the name go.
    set.Rename("s2", "A");
    EXPECT_EQ("A", set.Names());
    EXPECT_EQ("1.10", set.out.Text("Quotes", "A", "BID"));
    set.Rename("s1", "D");
    EXPECT_EQ("D", set.Names());
    set.out.engine->OnTick();
    EXPECT_EQ("A,D", set.Names());
    EXPECT_EQ("1.20", set.out.Text("Quotes", "A", "BID"));
    EXPECT_EQ("1.10", set.out.Text("Quotes", "D", "BID"));
    // Each source record keeps exactly one data record, whatever it was called before.
    EXPECT_EQ(2u, set.Data().Records().size());
    EXPECT_TRUE(log.Errors().empty());
}

TEST(DynamicRecordNames, NamesAreTrimmedAndAnEmptyNameKeepsTheValuesWithoutName) {
    DynamicSet set(false, "NAME", false, true, "Names2");
    set.Announce();
    set.Send("s1", "1.10", " Y ");
    EXPECT_EQ("Y", set.Names());
    set.Rename("s1", "");
    EXPECT_EQ("", set.Names());
    set.Rename("s1", "Z");
    EXPECT_EQ("Z", set.Names());
    EXPECT_EQ("1.10", set.out.Text("Quotes", "Z", "BID"));
    // A withdrawn name is not granted later: nobody waits for Y.
    set.out.engine->OnTick();
    EXPECT_EQ("Z", set.Names());
    set.Remove("s1");
    EXPECT_EQ("", set.Names());
}

TEST(DynamicRecordNames, WithSoftRemovalARecordMarkedDeletedIsTakenBack) {
    DynamicSet set(true, "NAME", false, true, "Names3");
    set.Announce();
    set.Send("s1", "1.10", "Y");
    set.Remove("s1");
    EXPECT_EQ("Y(deleted)", set.Names());
    set.Send("s2", "1.20", "Q");
    set.Rename("s2", "Y");
    EXPECT_EQ("Q(deleted),Y", set.Names());
    EXPECT_EQ("1.20", set.out.Text("Quotes", "Y", "BID"));
}

TEST(DynamicFields, FollowTheSourceFieldsAndReuseAnExistingDefinition) {
    LogCapture log;
    DynamicSet set(false, nullptr, true, false, "Rates");
    set.Data().FieldDefs().Add("BID");
    set.out.Complete();
    set.Announce();
    set.Send("A", "1.10");
    EXPECT_EQ(2u, set.Data().GetFieldDefCount());
    const nvldata::CFieldDef* name = set.Data().FieldDefs().FindByName("NAME");
    ASSERT_NE(nullptr, name);
    EXPECT_TRUE(name->Properties().GetPropertyBool(nvldata::CFieldDef::prop_Contributed));
    EXPECT_EQ("1.10", set.out.Text("Quotes", "A", "BID"));

    // A field added later at the source follows; one removed there goes here.
    {
        InputXact x;
        x.EditSet(7).AddField("ASK", 2).EditRecord("A").Set(2, "1.11").EndRecord().EndSet();
        set.out.Apply(x.Done());
    }
    EXPECT_EQ("1.11", set.out.Text("Quotes", "A", "ASK"));
    {
        InputXact x;
        x.EditSet(7).RemoveField("NAME").EndSet();
        set.out.Apply(x.Done());
    }
    EXPECT_EQ(nullptr, set.Data().FieldDefs().FindByName("NAME"));
    EXPECT_EQ(2u, set.Data().GetFieldDefCount());
    set.Send("A", "1.12");
    EXPECT_EQ("1.12", set.out.Text("Quotes", "A", "BID"));
    EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
