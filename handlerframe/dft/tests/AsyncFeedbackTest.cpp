// Contribution feedback of an output handler, on records of a real data model: updates carried
// by several contributions, refusals combined by severity, generated acknowledgements queued
// behind outstanding contributions, throttle ACKs and resends.

#include <HandlerFrame/AsyncFeedback.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plexaro::testing::LogCapture;

struct RecordingSink : ovrel::IAsyncFeedbackSink {
    void OnSendACK(const std::string& record, std::int32_t seq, int value, bool dest) override {
        sent.push_back("ACK " + record + " " + std::to_string(seq) + " " + std::to_string(value) +
                       (dest ? " dest" : " local"));
    }
    void OnSendNAK(const std::string& record, std::int32_t seq, int code) override {
        sent.push_back("NAK " + record + " " + std::to_string(seq) + " " + std::to_string(code));
    }
    void OnSendThrottle(const std::string& record, std::int32_t seq, int code, int t1, int t2,
                        int t3, int t4) override {
        sent.push_back("THR " + record + " " + std::to_string(seq) + " " + std::to_string(code) +
                       " " + std::to_string(t1) + std::to_string(t2) + std::to_string(t3) +
                       std::to_string(t4));
    }
    void OnContributionState(ovrel::EOutputHandlerState state) override {
        sent.push_back("STATE " + std::to_string(state));
    }
    std::vector<std::string> sent;
};

class AsyncFeedbackTest : public ::testing::Test {
protected:
    AsyncFeedbackTest()
        : data(true),
          record(data.Handlers().Add("H").RecordSets().Add("RS").Records().Add("EURX")),
          feedback(data, &sink) {
        // QVB-like: codes by severity, default 1, combination start 9999, ACK code 0.
        feedback.Configure({2, 3, 400, 405, 420}, 1, 9999, 0);
    }
    LogCapture log;
    nvldata::CData data;
    nvldata::CRecord& record;
    RecordingSink sink;
    ovrel::CAsyncFeedbackImpl feedback;
};

TEST_F(AsyncFeedbackTest, AnUpdateIsAnsweredWhenItsLastContributionIsSettled) {
    feedback.OnContribution(record, 100, 5);
    feedback.OnContribution(record, 101, 5);
    feedback.OnACK(record, 100, 7);
    EXPECT_TRUE(sink.sent.empty());
    feedback.OnACK(record, 101, 7);
    EXPECT_EQ(std::vector<std::string>{"ACK EURX 5 7 dest"}, sink.sent);
}

TEST_F(AsyncFeedbackTest, RefusedContributionsGiveOneNakWithTheMostSevereCode) {
    feedback.OnContribution(record, 1, 5);
    feedback.OnContribution(record, 2, 5);
    feedback.OnNAK(record, 1, 3);
    feedback.OnACK(record, 2, 0);
    feedback.OnContribution(record, 3, 6);
    feedback.OnContribution(record, 4, 6);
    feedback.OnNAK(record, 3, 400);
    feedback.OnNAK(record, 4, 3);
    EXPECT_EQ((std::vector<std::string>{"NAK EURX 5 3", "NAK EURX 6 3"}), sink.sent);
}

TEST_F(AsyncFeedbackTest, GeneratedAcknowledgementsWaitBehindOutstandingContributions) {
    // Nothing outstanding: answered at once, as local feedback.
    feedback.OnGenerateAcknowledgement(record, 4, 0);
    feedback.OnGenerateAcknowledgement(record, 5, 420);
    // A positive one queued behind S = 6 is answered by S's ACK.
    feedback.OnContribution(record, 10, 6);
    feedback.OnGenerateAcknowledgement(record, 7, 0);
    feedback.OnACK(record, 10, 9);
    // A refused one queued behind S = 8: the ACK for S, then the NAK for the queued update.
    feedback.OnContribution(record, 11, 8);
    feedback.OnGenerateAcknowledgement(record, 9, 2);
    feedback.OnACK(record, 11, 9);
    EXPECT_EQ((std::vector<std::string>{"ACK EURX 4 0 local", "NAK EURX 5 420", "ACK EURX 7 9 dest",
                                        "ACK EURX 8 9 dest", "NAK EURX 9 2"}),
              sink.sent);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AsyncFeedbackTest, ThrottleAcksSwapTheFirstTwoValues) {
    feedback.OnGenerateThrottleAcknowledgement(record, 3, 1, 1, 2, 3, 4);
    feedback.OnContribution(record, 20, 4);
    feedback.OnThrottleACK(record, 20, 1, 1, 2, 3, 4);
    // A refused earlier contribution turns the throttle ACK into a NAK naming S.
    feedback.OnContribution(record, 21, 5);
    feedback.OnContribution(record, 22, 5);
    feedback.OnGenerateAcknowledgement(record, 6, 0);
    feedback.OnNAK(record, 21, 405);
    feedback.OnThrottleACK(record, 22, 1, 1, 2, 3, 4);
    EXPECT_EQ(
        (std::vector<std::string>{"THR EURX 3 1 2134", "THR EURX 4 1 2134", "NAK EURX 5 405"}),
        sink.sent);
}

TEST_F(AsyncFeedbackTest, ResendsAndInconsistenciesAreHandledWithoutThrowing) {
    feedback.OnContribution(record, 30, 7);
    feedback.OnContribution(record, 31, 7);
    feedback.OnResendRequired(record, 30, 99);
    feedback.OnResendRequired(record, 77, 99);  // never reported: silent
    feedback.OnACK(record, 78, 0);
    feedback.OnNAK(record, 79, 3);
    feedback.OnThrottleACK(record, 80, 0, 0, 0, 0, 0);
    feedback.OnContribution(record, 31, 8);
    EXPECT_EQ(std::vector<std::string>{"NAK EURX 7 99"}, sink.sent);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "LOGIC ERROR: Cannot send ACK feedback message "
                           "for record [EURX].  Plexaro sequence number "
                           "not found"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Cannot send NAK feedback message"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Cannot send throttle ACK feedback message"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "Unable to set contribution id for Plexaro sequence number [8]"));

    // Codes outside the severity order fall back to the default code.
    feedback.OnContribution(record, 40, 9);
    feedback.OnContribution(record, 41, 9);
    feedback.OnNAK(record, 40, 777);
    feedback.OnNAK(record, 41, 778);
    EXPECT_EQ("NAK EURX 9 1", sink.sent.back());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Cannot determine severity of unknown NAK"));
}

TEST_F(AsyncFeedbackTest, NothingHappensBeforeConfiguration) {
    ovrel::CAsyncFeedbackImpl fresh(data, &sink);
    fresh.OnContribution(record, 1, 1);
    fresh.OnACK(record, 1, 0);
    fresh.OnContributionState(ovrel::EOutputHandlerState(1));
    feedback.OnContributionState(ovrel::EOutputHandlerState(1));
    EXPECT_EQ(std::vector<std::string>{"STATE 1"}, sink.sent);
}

}  // namespace
