// Ovrel feedback end to end: the fake Configuration Server and the fake Kernel (its data links
// and its feedback links) in this process, OvrelScriptInHand (ID 1) and OvrelPrintOutHand (ID 2)
// as programs in the Ovrel edition. Each client update is numbered by the input handler,
// travels with its record to the output handler, and the output handler's ACK, NAK or throttle
// for its number comes back over the feedback link and answers the queued updates. A code the
// output handler publishes in the shared record status table refuses the next update at once;
// without the table (output handler killed) updates are refused with code 1 until it returns.
// The input handler's status data reaches the output handler, whose status page comes back. A
// table whose pool is full keeps its codes and refuses records it does not hold with code 1.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

// The handlers' links retry every 10 s.
constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;

const std::string& SeqNo() {
    return nvlconst::GetNuvolarSequenceNumberField();
}

FakeHandler InputHandler() {
    return FakeHandler{"In", 1, 1, {{"Prices", {"BID", SeqNo()}, {"EUR=", "GBP=", "JPY="}}}};
}

// Contributes the input's records under the same names, so that feedback names them.
FakeHandler OutputHandler() {
    plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR=", "GBP=", "JPY="}};
    quotes.sources = {{"S1", "In", "Prices"}};
    quotes.mappedFields = {{"BID", "S1", "BID"}, {SeqNo(), "S1", SeqNo()}};
    quotes.mappings = {{"EUR=", "S1", "EUR="}, {"GBP=", "S1", "GBP="}, {"JPY=", "S1", "JPY="}};
    return FakeHandler{"Out", 2, 2, {quotes}};
}

class OvrelFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        plexaro::testing::SetConfigServerAddress(server.Address());
        btl::BTLRegistryKey ovrel(btl::HKEY_LOCAL_MACHINE, nvlconst::GetOvrelBaseRegKey(), true,
                                  true);
        ovrel.WriteDWORD(1, nvlconst::GetOvrelRegValueEnableOvrel());
        for (const char* name : {"In", "Out"}) {
            plexaro::testing::SetHandlerLogLevel(name, 5);
            btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(name), true,
                                    true);
            key.WriteDWORD(1, "LogProto");
        }
        btl::BTLRegistryKey core(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true,
                                 true);
        core.WriteDWORD(1, nvlconst::GetCoreRegValueDataProtoLog());
        server.SetHandlers({InputHandler(), OutputHandler()});
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
        setenv("PLEXARO_TEST_CONTROL", control.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PLEXARO_TEST_FEED");
        unsetenv("PLEXARO_TEST_CONTROL");
    }

    std::unique_ptr<HandlerProcess> StartOut() {
        return std::make_unique<HandlerProcess>("OvrelPrintOutHand", 2, "Out");
    }
    // Both handlers up, the input's image sent and the feedback handshake made.
    void StartBoth() {
        in = std::make_unique<HandlerProcess>("OvrelScriptInHand", 1, "In");
        out = StartOut();
        ASSERT_TRUE(in->WaitForLog("xacttype: type_DataImage", kReconnect)) << in->Log();
        ASSERT_TRUE(out->WaitForLog("Feedback state 1", kReconnect)) << out->Log();
        // The fake Kernel drops what arrives for a handler whose link it has not taken yet.
        ASSERT_TRUE(feedback.WaitForLinkedCount(2, kReconnect));
    }
    void Stop(std::unique_ptr<HandlerProcess>& handler) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
        handler.reset();
    }

    TempInstallation installation;
    FakeConfigServer server;
    FakeKernelDataLinks data{{1, 2}};
    FakeKernelDataLinks feedback{{1, 2}, &nvlconst::GetKernelHandlerFeedbackAddress};
    std::filesystem::path feed = installation.Path("in.feed");
    std::filesystem::path control = installation.Path("out.control");
    std::unique_ptr<HandlerProcess> in, out;
};

TEST_F(OvrelFeedback, AcksNaksAndThrottlesAnswerTheQueuedUpdates) {
    StartBoth();
    DropFile(feed, {"Prices EUR= BID 1.1"});
    ASSERT_TRUE(in->WaitForLog("Answer ACK EUR= tag 1 value 0", kSoon)) << in->Log() << out->Log();
    EXPECT_TRUE(in->WaitForLog("Update 1 of EUR=: accepted", kSoon));
    EXPECT_TRUE(out->WaitForLog("Contributed EUR= seq 0", kSoon));

    // One update carried by two contributions is answered once, when both are settled.
    DropFile(control, {"rule GBP= split"});
    ASSERT_TRUE(out->WaitForLog("Control [rule GBP= split] applied", kSoon)) << out->Log();
    DropFile(feed, {"Prices GBP= BID 2.2"});
    ASSERT_TRUE(in->WaitForLog("Answer ACK GBP= tag 2 value 0", kSoon)) << in->Log() << out->Log();

    // Three updates of one record in one transaction leave one contribution (its last number):
    // NAK 400 for it refuses all three and drops the record once.
    DropFile(control, {"rule EUR= nak 400"});
    ASSERT_TRUE(out->WaitForLog("Control [rule EUR= nak 400] applied", kSoon)) << out->Log();
    DropFile(feed, {"Prices EUR= BID 1.2", "Prices EUR= BID 1.3", "Prices EUR= BID 1.4"});
    ASSERT_TRUE(in->WaitForLog("Drop record EUR=", kSoon)) << in->Log() << out->Log();
    for (const char* answer : {"Answer NAK EUR= tag 3 code 400", "Answer NAK EUR= tag 4 code 400",
                               "Answer NAK EUR= tag 5 code 400"})
        EXPECT_EQ(1u, in->CountInLog(answer)) << answer << in->Log();
    EXPECT_EQ(1u, in->CountInLog("Drop record EUR="));
    EXPECT_EQ(1u, out->CountInLog("Contributed EUR= seq 3")) << out->Log();

    DropFile(control, {"rule JPY= throttle 5"});
    ASSERT_TRUE(out->WaitForLog("Control [rule JPY= throttle 5] applied", kSoon)) << out->Log();
    DropFile(feed, {"Prices JPY= BID 3.3"});
    ASSERT_TRUE(in->WaitForLog("Answer throttle JPY= tag 6 code 5", kSoon)) << in->Log();
    EXPECT_EQ(0u, in->CountInLog("from invalid source")) << in->Log();
    Stop(in);
    Stop(out);
}

TEST_F(OvrelFeedback, InputStatusReachesTheOutputHandlerAndItsStatusPageComesBack) {
    StartBoth();
    DropFile(feed, {"status In 42"});
    ASSERT_TRUE(in->WaitForLog("Sent input status In", kSoon)) << in->Log();
    ASSERT_TRUE(out->WaitForLog("Input status In 42 flag 1", kSoon)) << out->Log() << in->Log();
    ASSERT_TRUE(in->WaitForLog("Status page Status of In|Counted 42", kSoon))
        << in->Log() << out->Log();
    EXPECT_EQ(0u, in->CountInLog("Error sending")) << in->Log();
    EXPECT_EQ(0u, out->CountInLog("Error sending")) << out->Log();
    Stop(in);
    Stop(out);
}

TEST_F(OvrelFeedback, TheSharedTableRefusesAtOnceAndAKilledOutputHandlerRefusesWithCodeOne) {
    StartBoth();
    DropFile(control, {"status GBP= 420"});
    ASSERT_TRUE(out->WaitForLog("Control [status GBP= 420] applied", kSoon)) << out->Log();
    DropFile(feed, {"Prices GBP= BID 2.2"});
    ASSERT_TRUE(in->WaitForLog("Update 1 of GBP=: refused", kSoon)) << in->Log();
    EXPECT_EQ(1u, in->CountInLog("Answer NAK GBP= tag 1 code 420")) << in->Log();
    EXPECT_EQ(1u, in->CountInLog("Drop record GBP="));
    EXPECT_EQ(0u, out->CountInLog("Contributed GBP=")) << out->Log();

    // Other records pass.
    DropFile(feed, {"Prices EUR= BID 1.1"});
    ASSERT_TRUE(in->WaitForLog("Answer ACK EUR= tag 2 value 0", kSoon)) << in->Log();

    // The table goes with its creator: the input handler refuses with code 1 and keeps running.
    out->Signal(SIGKILL);
    out->Wait(kSoon);
    out.reset();
    DropFile(feed, {"Prices EUR= BID 1.2"});
    ASSERT_TRUE(in->WaitForLog("Update 3 of EUR=: refused", kSoon)) << in->Log();
    EXPECT_EQ(1u, in->CountInLog("Answer NAK EUR= tag 3 code 1")) << in->Log();

    // A new output handler creates a new table, which the input handler attaches to.
    out = StartOut();
    ASSERT_TRUE(out->WaitForLog("Feedback state 1", kReconnect)) << out->Log() << in->Log();
    int line = 3;
    bool accepted = false;
    for (int attempt = 0; attempt < 20 && !accepted; ++attempt) {
        DropFile(feed, {"Prices EUR= BID 1.3"});
        ++line;
        accepted = in->WaitForLog("Update " + std::to_string(line) + " of EUR=: accepted", 1s);
    }
    EXPECT_TRUE(accepted) << in->Log();
    Stop(in);
    Stop(out);
}

TEST_F(OvrelFeedback, AFullTableKeepsItsCodesAndRefusesOtherRecordsWithCodeOne) {
    StartBoth();
    DropFile(control, {"status GBP= 420", "fill 40000"});
    ASSERT_TRUE(out->WaitForLog("Control [fill 40000] applied", kReconnect)) << out->Log();
    const std::string full = "Failed to allocate/access resources for shared record status table.";
    EXPECT_GE(out->CountInLog(full), 1u) << out->Log();
    EXPECT_LE(out->CountInLog(full), 10u) << "throttled";

    DropFile(feed, {"Prices EUR= BID 1.1"});
    ASSERT_TRUE(in->WaitForLog("Update 1 of EUR=: refused", kSoon)) << in->Log();
    EXPECT_EQ(1u, in->CountInLog("Answer NAK EUR= tag 1 code 1")) << in->Log();
    DropFile(feed, {"Prices GBP= BID 2.2"});
    ASSERT_TRUE(in->WaitForLog("Update 2 of GBP=: refused", kSoon)) << in->Log();
    EXPECT_EQ(1u, in->CountInLog("Answer NAK GBP= tag 2 code 420")) << in->Log();
    // Both run on and stop cleanly.
    Stop(in);
    Stop(out);
}

}  // namespace
