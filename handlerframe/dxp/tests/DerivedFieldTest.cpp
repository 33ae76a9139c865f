// Derived fields computed from their formulas on every update as their schedules say, field
// history read by formulas, failures that make a field null, and recomputation after a
// dynamic change.

#include <gtest/gtest.h>

#include "FieldHistory.h"
#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using nvlhand::impl::dxp::CCacheCalcettaValue;
using nvlhand::impl::dxp::CCacheFieldHistory;
using Strings = std::vector<std::string>;

std::string Read(const CCacheFieldHistory& history, std::uint64_t index, bool notChanged) {
    nvldata::CValue target;
    const std::string name = "F";
    CCacheCalcettaValue entry;
    entry.Reset(name, target, index);
    history.Get(entry, index, notChanged);
    return target.GetType() == nvldata::CValue::type_Unpopulated ? "<U>" : target.GetRawString();
}

CCacheFieldHistory Filled(std::uint64_t depth, int count) {
    CCacheFieldHistory history(depth);
    for (int i = 1; i <= count; ++i) {
        nvldata::CValue value;
        value.SetLong(i);
        history.Push(value);
    }
    return history;
}

TEST(FieldHistory, KeepsTheNewestValuesWithinItsDepth) {
    CCacheFieldHistory history = Filled(3, 5);
    EXPECT_EQ(Read(history, 0, false), "5");
    EXPECT_EQ(Read(history, 2, false), "3");
    EXPECT_EQ(Read(history, 0, true), "4");
    EXPECT_EQ(Read(history, 2, true), "2");
    EXPECT_THROW(Read(history, 3, false), nvl::calcetta::OutOfRange);

    CCacheFieldHistory empty(2);
    EXPECT_EQ(Read(empty, 1, false), "<U>");

    history.Resize(1);  // shrinking keeps the newest
    EXPECT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(Read(history, 0, false), "5");
    EXPECT_EQ(Read(history, 0, true), "4");

    CCacheFieldHistory grown = Filled(1, 5);
    grown.Resize(3);
    EXPECT_EQ(Read(grown, 0, false), "5");
    EXPECT_EQ(Read(grown, 1, false), "4");
    EXPECT_EQ(Read(grown, 2, false), "<U>");
    nvldata::CValue six;
    six.SetLong(6);
    grown.Push(six);
    EXPECT_EQ(Read(grown, 0, false), "6");
    EXPECT_EQ(Read(grown, 2, false), "4");

    grown.Clear();
    EXPECT_EQ(Read(grown, 0, false), "<U>");
}

struct DerivedPipeline : Pipeline {
    // A derived field configured before its field definition appears.
    void Derive(const std::string& name, const std::string& formula, const char* schedule) {
        nvlcfg::CField& field = configSet->Fields().Add(name);
        field.Properties().SetBool(nvlcfg::CField::Calculated, true, false);
        field.Properties().SetString(nvlcfg::CField::Formula, formula, false);
        field.Properties().SetString(nvlcfg::CField::DerivedSchedule, schedule, false);
        recordSet->FieldDefs().Add(name);
    }
    void Ready() { transport.OnConfigXactApplied(true); }
};

TEST(DerivedFields, SchedulesDecideWhenAFieldIsComputed) {
    DerivedPipeline p;
    p.Derive("SUM", "F0 + F1", "FIELD");
    p.Derive("TWICE", "F0 * 2", "RECORD");
    p.Ready();
    p.Write(*p.r1, {{"F0", "1"}, {"F1", "2"}});
    EXPECT_EQ(p.Out(*p.r1, "SUM"), "3");
    EXPECT_EQ(p.Out(*p.r1, "TWICE"), "2");
    p.watch.Take();
    // An update of a field neither reads: only the RECORD field is computed (and sent) again.
    p.Write(*p.r1, {{"F3", "x"}});
    EXPECT_EQ(p.watch.Take(), (Strings{"R1.F3=x", "R1.TWICE=2"}));
    p.Write(*p.r1, {{"F1", "5"}});
    EXPECT_EQ(p.Out(*p.r1, "SUM"), "6");
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN, "Derived field"), 0);
}

TEST(DerivedFields, AFailedFormulaMakesTheFieldNullAndLogsWhatItRead) {
    struct Case {
        const char* formula;
        const char* line;
    };
    const Case cases[] = {
        {"F0 / F1",
         "Derived field calculation failure in RS [R1] field [D]. Failure Code: [Divide by zero] "
         "Fields: [F0=(10), F1=(0)] "},
        {"NOPE + 1",
         "Derived field calculation failure in RS [R1] field [D]. Failure Code: [Field not found: "
         "NOPE] Fields: [Missing Field 'NOPE'] "},
        {"PreviousValue(\"F0\", 1)",
         "Derived field calculation failure in RS [R1] field [D]. Failure Code: [Out of Range] "
         "Fields: [History Index out of range 'F0[0]'] "},
    };
    for (const Case& c : cases) {
        DerivedPipeline p;
        p.Derive("D", c.formula, "RECORD");
        p.Ready();
        p.Write(*p.r1, {{"F0", "10"}, {"F1", "0"}, {"F2", "kept"}});
        EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_WARN, c.line), 1) << c.formula;
        EXPECT_TRUE(p.OutNull(*p.r1, "D")) << c.formula;
        EXPECT_EQ(p.Out(*p.r1, "F2"), "kept") << c.formula;  // the record still goes out
    }
}

TEST(DerivedFields, FormulasReadTheHistoryOfAField) {
    DerivedPipeline p;
    nvlcfg::CField& source = p.configSet->Fields().Add("F1");
    p.Derive("PREV", "PreviousValue(\"F1\", 1)", "RECORD");
    p.Derive("BACK3", "PreviousValue(\"F1\", 3)", "RECORD");
    p.Derive("BACK4", "PreviousValue(\"F1\", 4)", "RECORD");
    source.Properties().SetInt(nvlcfg::CField::HistorySize, 3, true);
    p.Ready();
    for (const char* value : {"1", "2", "3", "4", "5"}) p.Write(*p.r1, {{"F1", value}});
    EXPECT_EQ(p.Out(*p.r1, "PREV"), "4");
    EXPECT_EQ(p.Out(*p.r1, "BACK3"), "2");
    EXPECT_TRUE(p.OutNull(*p.r1, "BACK4"));  // beyond the history kept
    // Not changed by the update: index 0 is the value before the latest.
    p.Write(*p.r1, {{"F0", "x"}});
    EXPECT_EQ(p.Out(*p.r1, "PREV"), "4");
    EXPECT_EQ(p.Out(*p.r1, "BACK3"), "2");
}

TEST(DerivedFields, ADerivedFieldAddedDynamicallyIsComputedForEveryRecord) {
    DerivedPipeline p;
    p.Ready();
    p.Write(*p.r1, {{"F0", "1"}});
    p.Write(*p.r2, {{"F0", "2"}});
    {
        CScopedDataXact scope(p.data, CDataXactInfo::type_Unknown);
        p.Derive("D", "F0 + 10", "FIELD");
        p.transport.OnConfigXactApplied(false);
    }
    // Offered again, the records go out with the next release pass.
    p.transport.OnObjectSignalled(nullptr);
    EXPECT_EQ(p.Out(*p.r1, "D"), "11");
    EXPECT_EQ(p.Out(*p.r2, "D"), "12");
}

}  // namespace
}  // namespace dxptest
