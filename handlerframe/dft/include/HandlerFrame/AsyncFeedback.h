#pragma once

// Contribution feedback of an Ovrel output handler: turns what its destination says about each
// contributed message (ACK, NAK, throttle ACK, resend) into feedback per update, keyed by the
// Plexaro sequence number that the input handler gave the update, and hands it to the handler
// base (IAsyncFeedbackSink), which sends it on the Ovrel feedback link.
//
// One update may travel in several contributions: its feedback goes out when its last
// outstanding contribution is settled; if any of them was refused it is a NAK with the most
// severe code. Acknowledgements the handler generates for updates it never contributed wait,
// while contributions of the same record are outstanding, in that record's queue and are
// answered with the next settled update (feedback is cumulative on the input side).
//
// Inconsistencies (unknown contribution ids, duplicate ids, codes missing from the severity
// order) are error lines; nothing throws. Threads: the handler's event-manager thread only.

#include <PlexaroCore/OvrelMsgs.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nvldata {
class CData;
class CRecord;
}  // namespace nvldata

namespace ovrel {

class IAsyncFeedbackSink {
public:
    virtual void OnSendACK(const std::string& record, std::int32_t sequence, int value,
                           bool fromDestination) = 0;
    virtual void OnSendNAK(const std::string& record, std::int32_t sequence, int code) = 0;
    virtual void OnSendThrottle(const std::string& record, std::int32_t sequence, int code, int t1,
                                int t2, int t3, int t4) = 0;
    virtual void OnContributionState(EOutputHandlerState state) = 0;

protected:
    ~IAsyncFeedbackSink() = default;
};

class CNVLSeqNoMap;

class CAsyncFeedbackImpl {
public:
    // Registers its record slot with `data`'s record registrar; `sink` is not owned.
    CAsyncFeedbackImpl(nvldata::CData& data, IAsyncFeedbackSink* sink);
    virtual ~CAsyncFeedbackImpl();
    CAsyncFeedbackImpl(const CAsyncFeedbackImpl&) = delete;
    CAsyncFeedbackImpl& operator=(const CAsyncFeedbackImpl&) = delete;

    // `severity`: NAK codes, most severe first. `combinationStart` not in it lets the first real
    // code win; `ackCode` marks a generated acknowledgement as positive.
    void Configure(const std::vector<int>& severity, int defaultCode, int combinationStart,
                   int ackCode);
    bool IsConfigured() const { return m_bConfigured; }

    void OnContribution(nvldata::CRecord& record, std::int32_t contribution, std::int32_t sequence);
    void OnACK(nvldata::CRecord& record, std::int32_t contribution, int value);
    void OnNAK(nvldata::CRecord& record, std::int32_t contribution, int code);
    void OnThrottleACK(nvldata::CRecord& record, std::int32_t contribution, int code, int t1,
                       int t2, int t3, int t4);
    void OnResendRequired(nvldata::CRecord& record, std::int32_t contribution, int code);
    void OnGenerateAcknowledgement(nvldata::CRecord& record, std::int32_t sequence, int code);
    void OnGenerateThrottleAcknowledgement(nvldata::CRecord& record, std::int32_t sequence,
                                           int code, int t1, int t2, int t3, int t4);
    void OnContributionState(EOutputHandlerState state);

private:
    CNVLSeqNoMap* Find(nvldata::CRecord& record) const;
    CNVLSeqNoMap& Get(nvldata::CRecord& record);
    int Combine(int a, int b) const;
    int CodesOf(std::int32_t sequence) const;
    // Pops the record's queue into `accumulator`; returns the last number popped (or
    // `sequence` when none) and sets `metNak` when a queued NAK was folded.
    std::int32_t Drain(CNVLSeqNoMap& map, std::int32_t sequence, int& accumulator, bool& metNak);
    // The common start of settling; false (with the kind's error line) when not recorded.
    bool Settle(nvldata::CRecord& record, std::int32_t contribution, const char* kind,
                CNVLSeqNoMap*& map, std::int32_t& sequence);
    // OnACK and OnThrottleACK after the contribution has been removed.
    template <class SendPositive>
    void Acknowledge(nvldata::CRecord& record, CNVLSeqNoMap& map, std::int32_t sequence,
                     bool nakNamesLast, SendPositive&& sendPositive);

    std::uint64_t m_nRecordSlot;
    std::map<std::int32_t, std::set<int>> m_nakCodes;
    std::vector<int> m_severity;
    bool m_bConfigured = false;
    int m_nDefaultCode = 1;
    int m_nCombinationStart = 9999;
    int m_nAckCode = 0;
    IAsyncFeedbackSink* m_pSink;
};

}  // namespace ovrel
