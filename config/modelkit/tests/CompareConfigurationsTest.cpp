#include <ConfigModelKit/CompareConfigurations.h>

#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/ConfigXactApplicator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

using Mutate = std::function<void(nvlcfg::CConfig&)>;

RS& P(nvlcfg::CConfig& c) {
    return c.Handlers().GetByName("OUT").RecordSets().GetByName("P");
}
RS& Q(nvlcfg::CConfig& c) {
    return c.Handlers().GetByName("IN").RecordSets().GetByName("Q");
}

struct Case {
    const char* name;
    Mutate mutate;
    bool serverRestart;
    std::vector<std::string> restarts;
    // Operations the ConfigXact transaction must hold, in this order (not necessarily adjacent).
    std::vector<std::string> ops;
};

std::vector<Case> Cases() {
    return {
        {"identical", [](nvlcfg::CConfig&) {}, false, {}, {}},
        {"class change",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("OUT").Properties().SetString(H::Class, "TIN", false);
         },
         true,
         {},
         {"remove Handler OUT", "add Handler OUT", "set 3=TIN", "add RecordSet P"}},
        {"source pointed elsewhere",
         [](nvlcfg::CConfig& c) {
             P(c).Sources().GetByName("S1").Properties().SetString(S::RecordSet, "Q2", false);
         },
         false,
         {},
         {"edit Handler OUT", "remove RecordSet P", "add RecordSet P", "add Source S1", "set 2=Q2",
          "add Field BID", "add Record Y1", "add SourceMapping S1"}},
        {"handler configuration the class copes with",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("OUT").Properties().SetString(H::PrivCfg, "tuned", false);
         },
         false,
         {},
         {"edit Handler OUT", "set 4=tuned", "end"}},
        {"handler configuration needing a restart",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("OUT").Properties().SetString(H::PrivCfg, "restart", false);
         },
         false,
         {"OUT"},
         {"edit Handler OUT", "set 4=restart"}},
        {"field added",
         [](nvlcfg::CConfig& c) { AddField(P(c), "ASK", 8); },
         false,
         {},
         {"edit Handler OUT", "edit RecordSet P", "add Field ASK", "set 1=8", "end"}},
        {"record removed from input",
         [](nvlcfg::CConfig& c) { Q(c).Records().Remove("X1"); },
         false,
         {},
         {"edit Handler IN", "edit RecordSet Q", "remove Record X1"}},
        {"record set the class cannot add",
         [](nvlcfg::CConfig& c) { AddRecordSet(c.Handlers().GetByName("OUT"), "N", "fixed"); },
         false,
         {"OUT"},
         {"add RecordSet N", "set 4=fixed"}},
        {"configuration comment",
         [](nvlcfg::CConfig& c) {
             c.Properties().SetString(nvlcfg::CConfig::Comment, "new", false);
         },
         false,
         {},
         {"set 0=new"}},
        {"handler removed",
         [](nvlcfg::CConfig& c) { c.Handlers().Remove("IN"); },
         true,
         {},
         {"remove Handler IN"}},
        {"page type of an input record set",
         [](nvlcfg::CConfig& c) { Q(c).Properties().SetInt(RS::PageType, 3, false); },
         false,
         {"IN"},
         {"edit Handler IN", "edit RecordSet Q", "set 12=3"}},
        {"field length the class re-adds",
         [](nvlcfg::CConfig& c) {
             P(c).Fields().GetByName("BID").Properties().SetInt(F::Length, 200, false);
         },
         false,
         {},
         {"edit RecordSet P", "remove Field BID", "add Field BID", "set 1=200"}},
        {"mapping added to an output record",
         [](nvlcfg::CConfig& c) { AddMapping(P(c).Records().GetByName("Y1"), "S9", "X1"); },
         false,
         {},
         {"edit Record Y1", "add SourceMapping S9", "set 1=X1"}},
        {"record set configuration asking for a re-add",
         [](nvlcfg::CConfig& c) { P(c).Properties().SetString(RS::PrivCfg, "dropadd", false); },
         false,
         {},
         {"remove RecordSet P", "add RecordSet P", "set 4=dropadd"}},
        {"page type of an output record set",
         [](nvlcfg::CConfig& c) { P(c).Properties().SetInt(RS::PageType, 2, false); },
         false,
         {},
         {"edit Handler OUT", "remove RecordSet P", "add RecordSet P", "set 12=2", "add Source S1",
          "add Field BID", "add Record Y1", "add SourceMapping S1"}},
        {"two record set properties, the first refused",
         [](nvlcfg::CConfig& c) {
             P(c).Properties().SetString(RS::PrivCfg, "restart", false);
             P(c).Properties().SetInt(RS::MaxDynRecs, 9, false);
         },
         false,
         {"OUT"},
         {"edit RecordSet P", "set 4=restart", "set 7=9"}},
        {"mapping removed from an output record",
         [](nvlcfg::CConfig& c) { P(c).Records().GetByName("Y1").SourceMappings().Remove("S1"); },
         false,
         {},
         {"remove RecordSet P", "add RecordSet P", "add Record Y1"}},
    };
}

class CompareConfigurationsTest : public ::testing::Test {
protected:
    void SetUp() override { btl::InitializeLoggingDir("", false, "", true, true); }
    void TearDown() override { btl::ShutdownLogging(); }
};

bool ContainsInOrder(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    auto it = all.begin();
    for (const std::string& w : wanted) {
        it = std::find(it, all.end(), w);
        if (it == all.end()) return false;
        ++it;
    }
    return true;
}

TEST_F(CompareConfigurationsTest, TableOfChanges) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        nvlcfg::CConfig original;
        BuildPair(original);
        nvlcfg::CConfig final;
        BuildPair(final);
        c.mutate(final);
        const bool same = Dump(original) == Dump(final);

        CCompareConfigurations compareOnly;
        compareOnly.CompareConfigurations(&original, &final, nullptr);
        EXPECT_EQ(compareOnly.ConfigurationsAreEqual(), same);
        EXPECT_EQ(compareOnly.IsServerRestartRequired(), c.serverRestart);
        if (!c.serverRestart) {
            EXPECT_EQ(std::vector<std::string>(compareOnly.GetHandlerRestarts().begin(),
                                               compareOnly.GetHandlerRestarts().end()),
                      c.restarts);
        }

        nvlcfg::CConfigXact xact;
        CCompareConfigurations writer(CCompareConfigurations::ConfigXact);
        writer.CompareConfigurations(&original, &final, &xact);
        EXPECT_EQ(writer.ConfigurationsAreEqual(), same);
        const auto ops = Ops(xact);
        EXPECT_TRUE(ContainsInOrder(ops, c.ops)) << ::testing::PrintToString(ops);
        if (same) {
            EXPECT_TRUE(ops.empty());
        }

        // The transaction turns the original into the final configuration.
        nvlcfg::CConfig work;
        ASSERT_TRUE(CopyConfiguration(&original, &work, true));
        CConfigXactApplicator applicator(work);
        EXPECT_TRUE(xact.Apply(&applicator));
        CCompareConfigurations check;
        check.CompareConfigurations(&work, &final, nullptr);
        EXPECT_TRUE(check.ConfigurationsAreEqual());
        EXPECT_EQ(Dump(work), Dump(final));
    }
}

TEST_F(CompareConfigurationsTest, DropAndAddWritesNoEditOfTheRecordSet) {
    nvlcfg::CConfig original;
    BuildPair(original);
    nvlcfg::CConfig final;
    BuildPair(final);
    P(final).Properties().SetInt(RS::PageType, 2, false);
    nvlcfg::CConfigXact xact;
    CCompareConfigurations writer(CCompareConfigurations::ConfigXact);
    writer.CompareConfigurations(&original, &final, &xact);
    const auto ops = Ops(xact);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "edit RecordSet P"), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "add RecordSet P"), 1);
    EXPECT_FALSE(writer.HasAnyHandlerRestarts());
}

TEST_F(CompareConfigurationsTest, HandlerTransactions) {
    nvlcfg::CConfig original;
    BuildPair(original);
    nvlcfg::CConfig final;
    BuildPair(final);
    final.Handlers().GetByName("OUT").Properties().SetString(H::PrivCfg, "tuned", false);
    CCompareConfigurations comparer(CCompareConfigurations::HandlerXacts);
    comparer.CompareConfigurations(&original, &final, nullptr);
    ASSERT_NE(comparer.GetHandlerXact("OUT"), nullptr);
    EXPECT_EQ(Ops(*comparer.GetHandlerXact("OUT")),
              (std::vector<std::string>{"edit Handler OUT", "set 4=tuned", "end"}));
    ASSERT_NE(comparer.GetHandlerXact("IN"), nullptr);
    EXPECT_EQ(comparer.GetHandlerXact("IN")->GetOperationCount(), 0u);

    // A restart removes the handler's transaction; a new comparison forgets the old ones.
    final.Handlers().GetByName("OUT").Properties().SetString(H::PrivCfg, "restart", false);
    comparer.CompareConfigurations(&original, &final, nullptr);
    EXPECT_EQ(comparer.GetHandlerXact("OUT"), nullptr);
    EXPECT_TRUE(comparer.IsHandlerRestartRequired("OUT"));
    final.Handlers().Remove("IN");
    comparer.CompareConfigurations(&original, &final, nullptr);
    EXPECT_TRUE(comparer.IsServerRestartRequired());
    EXPECT_EQ(comparer.GetHandlerXact("IN"), nullptr);
    EXPECT_EQ(comparer.GetHandlerXact("OUT"), nullptr);
}

TEST_F(CompareConfigurationsTest, RuntimePropertiesCanBeIgnored) {
    nvlcfg::CConfig original;
    BuildPair(original);
    nvlcfg::CConfig final;
    BuildPair(final);
    final.Handlers().GetByName("IN").Properties().SetInt(H::rt_HandId, 99, false);
    CCompareConfigurations strict;
    strict.CompareConfigurations(&original, &final, nullptr);
    EXPECT_FALSE(strict.ConfigurationsAreEqual());
    CCompareConfigurations lenient(CCompareConfigurations::CompareOnly, true);
    lenient.CompareConfigurations(&original, &final, nullptr);
    EXPECT_TRUE(lenient.ConfigurationsAreEqual());
}

TEST_F(CompareConfigurationsTest, NullClassOrTypeRestartsAndStillSeesDifferences) {
    nvlcfg::CConfig original;
    BuildPair(original);
    nvlcfg::CConfig final;
    BuildPair(final);
    final.Handlers().GetByName("IN").Properties().SetNull(H::rt_Type, false);
    original.Handlers().GetByName("IN").Properties().SetNull(H::rt_Type, false);
    CCompareConfigurations comparer;
    comparer.CompareConfigurations(&original, &final, nullptr);
    EXPECT_TRUE(comparer.IsHandlerRestartRequired("IN"));
    EXPECT_TRUE(comparer.ConfigurationsAreEqual());
    AddField(Q(final), "NEW");
    comparer.CompareConfigurations(&original, &final, nullptr);
    EXPECT_FALSE(comparer.ConfigurationsAreEqual());
}

TEST_F(CompareConfigurationsTest, ComparingWithItselfAndWithoutTransaction) {
    nvlcfg::CConfig config;
    BuildPair(config);
    CCompareConfigurations comparer;
    comparer.CompareConfigurations(&config, &config, nullptr);
    EXPECT_TRUE(comparer.ConfigurationsAreEqual());
    nvlcfg::CConfig other;
    CCompareConfigurations writer(CCompareConfigurations::ConfigXact);
    writer.CompareConfigurations(&config, &other, nullptr);
    EXPECT_TRUE(writer.ConfigurationsAreEqual());
    EXPECT_FALSE(writer.IsServerRestartRequired());
}

TEST_F(CompareConfigurationsTest, CompareHandlersWithoutRecords) {
    nvlcfg::CConfig original;
    BuildPair(original);
    nvlcfg::CConfig final;
    BuildPair(final);
    Q(final).Records().Remove("X1");
    CCompareConfigurations comparer;
    comparer.CompareHandlers(original.Handlers().GetByName("IN"), final.Handlers().GetByName("IN"),
                             false);
    EXPECT_TRUE(comparer.ConfigurationsAreEqual());
    comparer.CompareHandlers(original.Handlers().GetByName("IN"), final.Handlers().GetByName("IN"),
                             true);
    EXPECT_FALSE(comparer.ConfigurationsAreEqual());
    CCompareConfigurations writer(CCompareConfigurations::ConfigXact);
    EXPECT_THROW(writer.CompareHandlers(original.Handlers().GetByName("IN"),
                                        final.Handlers().GetByName("IN"), true),
                 std::logic_error);
}

}  // namespace
