// The update generators on a real data model: numbers rising per pass, phrases joined and cut to
// the width, page rows and fill patterns, and the throttled warning for unmatched names.

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <set>

#include "TestModel.h"
#include "TextTables.h"
#include "UpdateGenerators.h"

namespace {

using looptest::CGeneratorState;
using looptest::InternationalUpdateAll;
using looptest::testing::TestModel;

void RunPass(TestModel& model, CGeneratorState& state, double counter) {
    InternationalUpdateAll pass(model.data, model.layer1, counter, state);
    pass.Run();
}

TEST(UpdateGenerators, NumbersRiseByATenthWithinAPassAndStartAtTheCounter) {
    TestModel model;
    model.AddRecordSet("Prices", {{"BID"}, {"ASK"}}, {"R1"});
    CGeneratorState state;
    RunPass(model, state, 1);
    EXPECT_DOUBLE_EQ(1.0, model.Value("Prices", "R1", "BID").GetDouble());
    EXPECT_DOUBLE_EQ(1.1, model.Value("Prices", "R1", "ASK").GetDouble());
    RunPass(model, state, 2);
    EXPECT_DOUBLE_EQ(2.0, model.Value("Prices", "R1", "BID").GetDouble());
    EXPECT_DOUBLE_EQ(2.1, model.Value("Prices", "R1", "ASK").GetDouble());
    // Nothing reaches the output layer: the generators write the input layer only.
    EXPECT_TRUE(model.handler.RecordSets()
                    .GetByName("Prices")
                    .Records()
                    .GetByName("R1")
                    .GetField("BID")
                    .GetValue(model.layer0)
                    .IsNull());
}

TEST(UpdateGenerators, FrameworkRecordSetsAreLeftAlone) {
    TestModel model;
    nvldata::CRecordSet& links = model.AddRecordSet("Chain:CHAIN", {{"LINK_1"}}, {"TestChain"});
    model.AddRecordSet("Prices", {{"BID"}}, {"R1"});
    {
        nvldata::CScopedDataXact scope(model.data, nvldata::CDataXactInfo::type_ConfigChange);
        links.Properties().SetPropertyBool(nvldata::CRecordSet::prop_FrameworkRecords, true, true);
    }
    CGeneratorState state;
    RunPass(model, state, 1);
    // The chain's link names stay as the chain builder wrote them; other records get numbers.
    EXPECT_TRUE(model.Value("Chain:CHAIN", "TestChain", "LINK_1").IsNull());
    EXPECT_DOUBLE_EQ(1.0, model.Value("Prices", "R1", "BID").GetDouble());
}

TEST(UpdateGenerators, PhrasesAreJoinedToTheWidthOrCutToIt) {
    TestModel model;
    model.AddRecordSet("ASCII_Quotes", {{"ASCII_Wide", 45}, {"ASCII_Narrow", 10}}, {"R1"});
    const auto tables = looptest::BuildTextTables();
    const std::vector<std::string>& ascii = tables[looptest::eTableASCII];
    const std::set<std::string> phrases(ascii.begin(), ascii.end());
    CGeneratorState state;
    for (int pass = 1; pass <= 3; ++pass) {
        RunPass(model, state, pass);
        const std::string wide = model.Text("ASCII_Quotes", "R1", "ASCII_Wide");
        ASSERT_EQ(30u, wide.size()) << wide;  // 45 / 15 - 1 = two phrases
        EXPECT_TRUE(phrases.count(wide.substr(0, 15))) << wide;
        EXPECT_TRUE(phrases.count(wide.substr(15))) << wide;
        const std::string narrow = model.Text("ASCII_Quotes", "R1", "ASCII_Narrow");
        ASSERT_EQ(10u, narrow.size()) << narrow;
        bool isPrefix = false;
        for (const std::string& phrase : ascii) isPrefix |= phrase.compare(0, 10, narrow) == 0;
        EXPECT_TRUE(isPrefix) << narrow;
        EXPECT_EQ(nvldata::CValue::orh_ASCII,
                  model.Value("ASCII_Quotes", "R1", "ASCII_Wide").GetOrigReprHint());
    }
}

TEST(UpdateGenerators, EveryCharacterSetWritesItsOwnScriptWithItsHint) {
    TestModel model;
    const struct {
        const char* recordSet;
        looptest::ETextTable table;
        nvldata::CValue::EOrigReprHint hint;
    } cases[] = {
        {"KOBS_Set", looptest::eTableKOBS, nvldata::CValue::orh_Japanese},
        {"UTF8_Set", looptest::eTableUTF8, nvldata::CValue::orh_Unicode},
        {"2022C_Set", looptest::eTable2022C, nvldata::CValue::orh_TraditionalChinese},
        {"2022J_Set", looptest::eTable2022J, nvldata::CValue::orh_Japanese},
        {"Feed_UTF8", looptest::eTableUTF8, nvldata::CValue::orh_Unicode},
    };
    for (const auto& c : cases) model.AddRecordSet(c.recordSet, {{"UTF8_Text", 12}}, {"R1"});
    const auto tables = looptest::BuildTextTables();
    CGeneratorState state;
    RunPass(model, state, 1);
    for (const auto& c : cases) {
        const nvldata::CValue& value = model.Value(c.recordSet, "R1", "UTF8_Text");
        EXPECT_EQ(c.hint, value.GetOrigReprHint()) << c.recordSet;
        const std::vector<std::string>& table = tables[c.table];
        const std::string text = value.GetRawString();
        bool fromTable = false;
        for (const std::string& phrase : table)
            fromTable |= phrase.rfind(text.substr(0, 3), 0) == 0;
        EXPECT_TRUE(fromTable) << c.recordSet << ": " << text;
    }
    // The QUTEX phrases arrive as UTF-8 text of non-ASCII characters.
    EXPECT_GT(tables[looptest::eTableKOBS][0].size(), 10u);
}

TEST(UpdateGenerators, PageRowsGetRowTextsThenTheCurrentRowMovesDown) {
    TestModel model;
    std::vector<looptest::testing::FieldShape> rows;
    for (const char* row : {"ROW01", "ROW02", "ROW03", "ROW04", "ROW05"}) {
        rows.push_back({row, 20, true});
    }
    model.AddRecordSet("P_ASCII_Page", rows, {"PAGE1"});
    CGeneratorState state;
    RunPass(model, state, 1);
    EXPECT_EQ(0u, model.Text("P_ASCII_Page", "PAGE1", "ROW01").rfind("TEST_", 0));
    // Padded rows: the model fills each to its width with blanks.
    EXPECT_EQ("01" + std::string(18, ' '), model.Text("P_ASCII_Page", "PAGE1", "ROW02"));
    EXPECT_EQ("012" + std::string(17, ' '), model.Text("P_ASCII_Page", "PAGE1", "ROW03"));
    EXPECT_EQ("01234" + std::string(15, ' '), model.Text("P_ASCII_Page", "PAGE1", "ROW05"));
    RunPass(model, state, 2);
    // Row 2 is current now: "TEST_" and a phrase from its second column, cut to the room left.
    const std::string row2 = model.Text("P_ASCII_Page", "PAGE1", "ROW02");
    EXPECT_EQ(0u, row2.rfind("0TEST_", 0)) << row2;
    EXPECT_EQ(20u, row2.size()) << row2;
    EXPECT_EQ("012" + std::string(17, ' '), model.Text("P_ASCII_Page", "PAGE1", "ROW03"));
}

TEST(UpdateGenerators, FillPatternsShiftEveryPass) {
    TestModel model;
    model.AddRecordSet("POD_ASCII_Fill", {{"ROW01", 8, true}}, {"R1"});
    CGeneratorState state;
    RunPass(model, state, 1);  // first pass: the row text, then the pattern in phase 0
    const std::string first = model.Text("POD_ASCII_Fill", "R1", "ROW01");
    RunPass(model, state, 2);  // phase 1, next phrase index: "*" from column 1 on
    const std::string second = model.Text("POD_ASCII_Fill", "R1", "ROW01");
    EXPECT_EQ('%', first[0]) << first;
    EXPECT_EQ('%', first[2]) << first;
    EXPECT_EQ('*', second[1]) << second;
    EXPECT_EQ('*', second[3]) << second;
    EXPECT_EQ('*', second[5]) << second;
}

TEST(UpdateGenerators, UnmatchedNamesWarnTwentyTimesThenPause) {
    plexaro::testing::LogCapture log;
    TestModel model;
    model.AddRecordSet("Plain", {{"ASCII_Text"}}, {"R1"});
    CGeneratorState state;
    for (int pass = 1; pass <= 25; ++pass) RunPass(model, state, pass);
    EXPECT_EQ(20, log.Count(btl::LOG_LEVEL_WARN,
                            "Please ensure that the RECORD and the FIELD names are the same"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_WARN,
                           "Suppressing logging of RECORD and FIELD names should be the same for "
                           "5 minutes"));
}

// A text field needs its width and ends the pass without one; a number (such as a dynamic
// field definition, made without a width) is written all the same.
TEST(UpdateGenerators, OnlyTextFieldsNeedAWidth) {
    TestModel model;
    nvldata::CRecordSet& numbers = model.AddRecordSet("Prices", {{"BID"}}, {"R1"});
    {
        nvldata::CScopedDataXact scope(model.data, nvldata::CDataXactInfo::type_ConfigChange);
        numbers.FieldDefs().GetByName("BID").Properties().SetPropertyNull(
            nvldata::CFieldDef::prop_Length, true);
    }
    CGeneratorState state;
    RunPass(model, state, 1);
    EXPECT_DOUBLE_EQ(1.0, model.Value("Prices", "R1", "BID").GetDouble());

    nvldata::CRecordSet& texts = model.AddRecordSet("ASCII_Quotes", {{"ASCII_Text"}}, {"R1"});
    {
        nvldata::CScopedDataXact scope(model.data, nvldata::CDataXactInfo::type_ConfigChange);
        texts.FieldDefs()
            .GetByName("ASCII_Text")
            .Properties()
            .SetPropertyNull(nvldata::CFieldDef::prop_Length, true);
    }
    InternationalUpdateAll pass(model.data, model.layer1, 2, state);
    EXPECT_THROW(pass.Run(), std::exception);
    EXPECT_TRUE(model.Value("ASCII_Quotes", "R1", "ASCII_Text").IsNull());
}

}  // namespace
