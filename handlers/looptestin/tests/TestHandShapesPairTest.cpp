// A TESTI and a TESTO handler end to end, for what changes the shape of the data: the test
// chain that the input handler builds and follows in its record set "CHAIN", and the dynamic
// records of its record set "DYN" as a dynamic output record set of the output handler makes,
// names, renames and drops them.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::FakeRecordSet;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;
// The chain is sampled every 5 s and snaps on the second matching sample; its links arrive
// one framework tick after they are asked for.
constexpr auto kChainSnaps = 60s;
constexpr std::int32_t kTestInputType = 0x20546071;
constexpr std::int32_t kTestOutputType = 0x04A02862;

// Sends `build` to the handler `handler` only (the server hands the transaction to every
// subscriber; the other one gets an empty edit).
void PublishTo(FakeConfigServer& server, const std::string& handler,
               const std::function<void(nvlcfg::CConfigXact&)>& build) {
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, handler);
        build(xact);
        xact.EndEdit(nvlcfg::Handler);
    });
}

// Fields the generators may write: a width and "not calculated".
void DescribeFields(nvlcfg::CConfigXact& xact, const std::string& recordSet,
                    const std::vector<std::string>& fields, bool dynamicRecords) {
    xact.BeginEdit(nvlcfg::RecordSet, recordSet);
    if (dynamicRecords) xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, true);
    for (const std::string& field : fields) {
        xact.BeginEdit(nvlcfg::Field, field);
        xact.EditProperty(nvlcfg::CField::Length, std::int32_t{20});
        xact.EditProperty(nvlcfg::CField::Calculated, false);
        xact.EndEdit(nvlcfg::Field);
    }
    xact.EndEdit(nvlcfg::RecordSet);
}

struct Pair {
    Pair(std::vector<FakeRecordSet> inSets, std::vector<FakeRecordSet> outSets) {
        plexaro::testing::SetConfigServerAddress(server.Address());
        for (const char* name : {"In", "Out"}) plexaro::testing::SetHandlerLogLevel(name, 6);
        btl::BTLRegistryKey outKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("Out"), true,
                                   true);
        outKey.WriteDWORD(1, "LogProto");
        server.SetHandlers({FakeHandler{"In", 1, kTestInputType, std::move(inSets)},
                            FakeHandler{"Out", 2, kTestOutputType, std::move(outSets)}});
    }
    void Start() {
        in = std::make_unique<HandlerProcess>("TESTIHand", 1, "In");
        ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
        out = std::make_unique<HandlerProcess>("TESTOHand", 2, "Out");
        ASSERT_TRUE(server.WaitForSubscriptions(2, kSoon)) << out->Log();
    }
    void Stop() {
        for (auto* handler : {in.get(), out.get()}) {
            ASSERT_TRUE(handler->SendStop(5000));
            EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
        }
    }

    TempInstallation installation;
    FakeConfigServer server;
    FakeKernelDataLinks kernel{{1, 2}};
    std::unique_ptr<HandlerProcess> in;
    std::unique_ptr<HandlerProcess> out;
};

const std::vector<std::string> kNumbering = {"DYN_REC_INDEX", "ABSOLUTE_PAGE", "ABSOLUTE_ROW"};

TEST(TestHandShapesPair, TheTestChainIsFollowedWithItsPrefixAndNumberedRecordsReachTheOutput) {
    // Named apart: a record set "CHAIN" of the output handler would be a chain of its own.
    FakeRecordSet outChain{"CHAINED", {}, {}};
    outChain.sources = {{"S1", "In", "CHAIN"}};
    for (const std::string& field : kNumbering)
        outChain.mappedFields.push_back({field, "S1", field});
    Pair pair({FakeRecordSet{"CHAIN", kNumbering, {}}}, {outChain});
    pair.Start();
    PublishTo(pair.server, "In",
              [](nvlcfg::CConfigXact& xact) { DescribeFields(xact, "CHAIN", kNumbering, true); });
    PublishTo(pair.server, "Out",
              [](nvlcfg::CConfigXact& xact) { DescribeFields(xact, "CHAINED", {}, true); });

    HandlerProcess& in = *pair.in;
    HandlerProcess& out = *pair.out;
    ASSERT_TRUE(in.WaitForLog("Chain [TestChain] snapped", kChainSnaps)) << in.Log();
    // Fourteen members in each of the three link records, each followed as "Prefix." + name,
    // numbered from page 20 row 5 with ten rows a page.
    ASSERT_TRUE(out.WaitForLog("Record [Prefix.ChainRec42] added to record set [CHAINED]", kSoon))
        << out.Log() << in.Log();
    for (int n : {1, 14, 15, 28, 29, 42}) {
        const std::string name = "Prefix.ChainRec" + std::to_string(n);
        EXPECT_EQ(1u, out.CountInLog("Record [" + name + "] added to record set [CHAINED]")) << n;
    }
    const std::string record42 = " for Record Set [CHAINED], Record [Prefix.ChainRec42]:";
    ASSERT_TRUE(out.WaitForLog(record42, kSoon)) << out.Log();
    const std::string log = out.Log();
    const auto at = log.find(record42);
    const std::string update = log.substr(at, log.find("\r\n\r\n", at) - at);
    EXPECT_NE(std::string::npos, update.find("DYN_REC_INDEX = [42]")) << update;
    EXPECT_NE(std::string::npos, update.find("ABSOLUTE_PAGE = [24]")) << update;
    EXPECT_NE(std::string::npos, update.find("ABSOLUTE_ROW = [6]")) << update;
    // Only a record set named exactly "CHAIN" opens a chain.
    EXPECT_EQ(0u, out.CountInLog("chain sample taken"));
    // The chain's own link records stay in the input handler.
    EXPECT_EQ(0u, out.CountInLog("ChainRec43"));
    EXPECT_EQ(0u, in.CountInLog("Failed to open chain")) << in.Log();
    EXPECT_EQ(0u, in.CountInLog("Failed to retrieve chain link")) << in.Log();

    // Removing the record set closes its chain, link record set and all, while the handler
    // runs on (and stops cleanly below).
    const std::size_t errorsBefore = in.CountInLog("Error\t");
    PublishTo(pair.server, "In",
              [](nvlcfg::CConfigXact& xact) { xact.Remove(nvlcfg::RecordSet, "CHAIN"); });
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(errorsBefore, in.CountInLog("Error\t")) << in.Log();
    EXPECT_EQ(0u, in.CountInLog("not closed")) << in.Log();
    pair.Stop();
}

// The records of one record set of the output handler as its add and drop lines leave them,
// replayed in order over `log`: records named in a line count, records without a name do not.
std::set<std::string> LiveRecords(const std::string& log, const std::string& recordSet) {
    std::set<std::string> live;
    const std::string added = "] added to record set [" + recordSet + "]";
    const std::string removed = "] removed from record set [" + recordSet + "]";
    std::size_t at = 0;
    while ((at = log.find("Record [", at)) != std::string::npos) {
        const std::size_t nameStart = at + 8;
        const std::size_t nameEnd = log.find(']', nameStart);
        if (nameEnd == std::string::npos) break;
        const std::string name = log.substr(nameStart, nameEnd - nameStart);
        if (log.compare(nameEnd, added.size(), added) == 0 && !name.empty()) live.insert(name);
        if (log.compare(nameEnd, removed.size(), removed) == 0) live.erase(name);
        at = nameEnd;
    }
    return live;
}

// The input handler adds "DynRec<n>" records to "DYN" and drops them at random; each pass writes
// a new number into every record's field NAME. The output handler maps them twice: "BYSOURCE"
// keeps the source records' names, "BYNAME" names each record by its NAME, renaming it with
// every pass; names still held by another record are waited for and granted on the tick.
TEST(TestHandShapesPair, DynamicOutputRecordsFollowTheirSourceRecordsAndTheirNameField) {
    FakeRecordSet bySource{"BYSOURCE", {}, {}};
    bySource.sources = {{"S1", "In", "DYN"}};
    bySource.mappedFields = {{"NAME", "S1", "NAME"}};
    FakeRecordSet byName{"BYNAME", {}, {}};
    byName.sources = {{"S1", "In", "DYN"}};
    byName.mappedFields = {{"NAME", "S1", "NAME"}};
    Pair pair({FakeRecordSet{"DYN", {"NAME"}, {}}}, {bySource, byName});
    pair.Start();
    PublishTo(pair.server, "In",
              [](nvlcfg::CConfigXact& xact) { DescribeFields(xact, "DYN", {"NAME"}, true); });
    PublishTo(pair.server, "Out", [](nvlcfg::CConfigXact& xact) {
        DescribeFields(xact, "BYSOURCE", {}, true);
        DescribeFields(xact, "BYNAME", {}, true);
        xact.BeginEdit(nvlcfg::RecordSet, "BYNAME");
        xact.BeginEdit(nvlcfg::Source, "S1");
        xact.EditProperty(nvlcfg::CSource::DRNameSourceField, std::string("NAME"));
        xact.EndEdit(nvlcfg::Source);
        xact.EndEdit(nvlcfg::RecordSet);
    });

    HandlerProcess& out = *pair.out;
    // The first run of the adder makes 51 records and drops about a third of them.
    ASSERT_TRUE(out.WaitForLog("Record [DynRec51] added to record set [BYSOURCE]", kSoon))
        << out.Log() << pair.in->Log();
    EXPECT_TRUE(out.WaitForLog("] removed from record set [BYSOURCE]", kSoon));
    // Named by their name field, renamed with each pass, and granted a name someone else held.
    EXPECT_TRUE(out.WaitForLog("] removed from record set [BYNAME]", kSoon, 20)) << out.Log();
    EXPECT_TRUE(
        out.WaitForLog("A Record with that name already exists. Will retry later if "
                       "name becomes available.",
                       kSoon));
    EXPECT_TRUE(out.WaitForLog(
        "Successfully assigned previously unavailable name to Dynamic Record [", kSoon))
        << out.Log();
    std::this_thread::sleep_for(3s);

    // Every named record stands for one source record: a rename leaves no record behind.
    const std::string log = out.Log();
    const std::set<std::string> bySourceLive = LiveRecords(log, "BYSOURCE");
    const std::set<std::string> byNameLive = LiveRecords(log, "BYNAME");
    EXPECT_GT(bySourceLive.size(), 10u);
    EXPECT_LE(byNameLive.size(), bySourceLive.size() + 1) << log;
    for (const std::string& name : bySourceLive) EXPECT_EQ(0u, name.rfind("DynRec", 0)) << name;
    EXPECT_EQ(0u, out.CountInLog("LOGIC ERROR")) << log;
    EXPECT_EQ(0u, pair.in->CountInLog("Failed to generate")) << pair.in->Log();
    pair.Stop();
}

}  // namespace
