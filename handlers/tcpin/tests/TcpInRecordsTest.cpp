// Static and dynamic inserts, drops and synchronisations of chains, against a recording writer
// that stands in for the classic adapter's upstream operations.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "SocketTestSupport.h"
#include "TcpInRecords.h"

using tcpin::TFieldList;

namespace {

class Writer : public ITcpInRecordWriter {
public:
    struct Write {
        std::string record, recordSet;
        TFieldList fields;
        bool pageBased;
    };
    std::vector<Write> writes;
    std::vector<std::string> drops;  // "record@recordSet"
    std::vector<std::string> traces;
    std::string pageBasedSet;
    bool fail = false;

    bool WriteRecord(const std::string& record, const std::string& recordSet,
                     const TFieldList& fields, bool pageBased) override {
        writes.push_back({record, recordSet, fields, pageBased});
        return !fail;
    }
    void RemoveRecord(const std::string& record, const std::string& recordSet) override {
        drops.push_back(record + "@" + recordSet);
    }
    bool IsPageBasedRecordSet(const std::string& recordSet) override {
        return recordSet == pageBasedSet;
    }
    void TraceValue(const std::string& record, const std::string& field,
                    const std::string& value) override {
        traces.push_back(record + " " + field + " = " + value);
    }
};

std::unique_ptr<CDynTemplate> Template(const std::string& name, int32_t capacity,
                                       const std::string& chain,
                                       std::unordered_map<std::string, std::string> stamps = {}) {
    return std::make_unique<CDynTemplate>(name, capacity, std::move(stamps), chain);
}

class TcpInRecordsTest : public ::testing::Test {
protected:
    sockettest::LogCapture log_;
    Writer writer_;
    CTcpInRecords records_{writer_, nullptr};
};

TEST_F(TcpInRecordsTest, StaticInsertWritesTheRecordAndAnswersNakWhenTheWriteFails) {
    records_.OnStaticRecordAdd("RS1", "R1");
    ASSERT_NE(records_.FindStaticRecordSet("R1"), nullptr);
    TFieldList fields{{"BID", "1.5"}};
    EXPECT_TRUE(records_.Insert("R1", *records_.FindStaticRecordSet("R1"), fields));
    ASSERT_EQ(writer_.writes.size(), 1u);
    EXPECT_EQ(writer_.writes[0].recordSet, "RS1");
    EXPECT_EQ(writer_.writes[0].fields, fields);
    EXPECT_EQ(writer_.traces, (std::vector<std::string>{"R1 BID = 1.5"}));

    writer_.fail = true;
    EXPECT_FALSE(records_.Insert("R1", "RS1", fields));
    EXPECT_FALSE(records_.Insert("", "RS1", fields));
    EXPECT_TRUE(log_.Has("Received insert with empty record name."));
}

TEST_F(TcpInRecordsTest, StaticIndexFollowsAddsAndDropsAndWarnsOfTwoRecordSets) {
    records_.OnStaticRecordAdd("A", "R");
    records_.OnStaticRecordAdd("B", "R");
    EXPECT_EQ(*records_.FindStaticRecordSet("R"), "B");
    records_.OnStaticRecordDrop("A", "R");
    EXPECT_TRUE(
        log_.Has("Static record [R] found in two record sets ([A] and [B]).  TcpIn does "
                 "not support this."));
    EXPECT_EQ(*records_.FindStaticRecordSet("R"), "B");
    records_.OnStaticRecordDrop("B", "R");
    EXPECT_EQ(records_.FindStaticRecordSet("R"), nullptr);
}

TEST_F(TcpInRecordsTest, PageBasedRecordSetsTurnPrefixedNumbersIntoRowFields) {
    writer_.pageBasedSet = "PAGES";
    records_.SetRowFieldPrefix("PAGES", "ROW");
    TFieldList fields{{"ROW12", "a"}, {"ROWX", "b"}, {"BID", "c"}};
    EXPECT_TRUE(records_.Insert("P1", "PAGES", fields));
    EXPECT_EQ(writer_.writes[0].fields, (TFieldList{{"ROW12", "a"}, {"ROWX", "b"}, {"BID", "c"}}));
    EXPECT_TRUE(writer_.writes[0].pageBased);

    writer_.pageBasedSet = "PAGES2";  // no prefix: every number is a row
    TFieldList numbered{{"7", "x"}};
    EXPECT_TRUE(records_.Insert("P2", "PAGES2", numbered));
    EXPECT_EQ(writer_.writes[1].fields, (TFieldList{{"ROW07", "x"}}));
    // The trace shows the names as sent.
    EXPECT_EQ(writer_.traces.back(), "P2 7 = x");
}

TEST_F(TcpInRecordsTest, AFullTemplateRefusesAndAFreedSlotIsTakenAgain) {
    records_.AddDynTemplate(Template("T1", 2, "CH"));
    TFieldList none;
    EXPECT_TRUE(records_.DynamicInsert("R1", "CH", none));
    EXPECT_TRUE(records_.DynamicInsert("R2", "CH", none));
    EXPECT_FALSE(records_.DynamicInsert("R3", "CH", none));
    EXPECT_TRUE(
        log_.Has("Failed to allocate dynamic record for template T1 (Record : R3). It is "
                 "not possible to assign more than 2 records to this template. Check "
                 "configuration."));
    EXPECT_TRUE(log_.Has("Invalid Chain name [CH]"));
    EXPECT_TRUE(records_.DynamicDrop("R1", "CH"));
    EXPECT_EQ(writer_.drops, (std::vector<std::string>{"R1@T1"}));
    EXPECT_TRUE(records_.DynamicInsert("R3", "CH", none));
    EXPECT_EQ(records_.GetTemplates()[0]->GetSlots(), (std::vector<std::string>{"R3", "R2"}));
    // An unknown chain and an empty name answer NAK; a drop of what is not held answers ACK.
    EXPECT_FALSE(records_.DynamicInsert("R4", "NOPE", none));
    EXPECT_FALSE(records_.DynamicInsert("", "CH", none));
    EXPECT_TRUE(records_.DynamicDrop("R9", "CH"));
    EXPECT_TRUE(records_.DynamicDrop("R9", "NOPE"));
    EXPECT_FALSE(records_.DynamicDrop("", "CH"));

    // A write that fails takes no slot and is not acknowledged.
    records_.DynamicDrop("R2", "CH");
    writer_.fail = true;
    EXPECT_FALSE(records_.DynamicInsert("R5", "CH", none));
    EXPECT_EQ(records_.GetTemplates()[0]->Find("R5"), -1);
    writer_.fail = false;
    EXPECT_TRUE(records_.DynamicInsert("R5", "CH", none));
}

TEST_F(TcpInRecordsTest, AChainSpillsIntoItsNextTemplateAndADropReachesEveryTemplate) {
    records_.AddDynTemplate(Template("T1", 1, "CH"));
    records_.AddDynTemplate(Template("T2", 2, "CH"));
    TFieldList none;
    EXPECT_TRUE(records_.DynamicInsert("A", "CH", none));  // into both
    log_.Clear();
    EXPECT_TRUE(records_.DynamicInsert("X", "CH", none));  // T1 full, T2 takes it
    EXPECT_TRUE(log_.Has("Invalid Chain name [CH]"));
    EXPECT_EQ(writer_.writes.back().recordSet, "T2");
    // X is only in T2: the drop still removes it there.
    EXPECT_TRUE(records_.DynamicDrop("X", "CH"));
    EXPECT_EQ(writer_.drops, (std::vector<std::string>{"X@T2"}));
    EXPECT_EQ(records_.GetTemplates()[1]->Find("X"), -1);
}

TEST_F(TcpInRecordsTest, TimestampRulesStampTheLocalTime) {
    records_.AddDynTemplate(Template("T1", 5, "CH", {{"BID", "BID_TIME"}}));
    records_.AddDynTemplate(Template("T2", 5, "CH2", {{"BID", "BID"}}));
    TFieldList fields{{"BID", "1"}};
    EXPECT_TRUE(records_.DynamicInsert("R", "CH", fields));
    const std::regex stamp("\\d{14}");
    ASSERT_EQ(writer_.writes.back().fields.size(), 2u);
    EXPECT_EQ(writer_.writes.back().fields[0], (std::pair<std::string, std::string>{"BID", "1"}));
    EXPECT_EQ(writer_.writes.back().fields[1].first, "BID_TIME");
    EXPECT_TRUE(std::regex_match(writer_.writes.back().fields[1].second, stamp));

    TFieldList replaced{{"BID", "1"}};
    EXPECT_TRUE(records_.DynamicInsert("R", "CH2", replaced));
    ASSERT_EQ(writer_.writes.back().fields.size(), 1u);
    EXPECT_EQ(writer_.writes.back().fields[0].first, "BID");
    EXPECT_TRUE(std::regex_match(writer_.writes.back().fields[0].second, stamp));
}

TEST_F(TcpInRecordsTest, SynchroniseMakesTheChainHoldExactlyTheListedNames) {
    records_.AddDynTemplate(Template("T1", 5, "CH"));
    TFieldList none;
    records_.DynamicInsert("R1", "CH", none);
    records_.DynamicInsert("R2", "CH", none);
    writer_.writes.clear();
    TFieldList wanted{{"a", "R1"}, {"b", "R3"}};
    EXPECT_TRUE(records_.DynamicSync("CH", wanted));
    EXPECT_EQ(writer_.drops, (std::vector<std::string>{"R2@T1"}));
    ASSERT_EQ(writer_.writes.size(), 1u);
    EXPECT_EQ(writer_.writes[0].record, "R3");
    EXPECT_TRUE(writer_.writes[0].fields.empty());

    TFieldList empty;
    EXPECT_TRUE(records_.DynamicSync("CH", empty));
    EXPECT_EQ(records_.GetTemplates()[0]->GetSlots(),
              (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_FALSE(records_.DynamicSync("NOPE", empty));
    EXPECT_TRUE(log_.Has("Attempt to sync non-existent chain NOPE. Check configuration."));
}

}  // namespace
