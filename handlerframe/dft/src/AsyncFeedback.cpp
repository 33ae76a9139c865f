#include "HandlerFrame/AsyncFeedback.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/Record.h>

#include <algorithm>
#include <deque>

namespace ovrel {

// The contributions of one record still waiting for the destination's answer.
class CNVLSeqNoMap : public nvlcmn::ILocalData {
public:
    bool HasOutstanding() const { return !outstanding.empty(); }
    bool IsOutstanding(std::int32_t sequence) const {
        return std::find(outstanding.begin(), outstanding.end(), sequence) != outstanding.end();
    }
    // Removes the contribution and the first outstanding element of its sequence number.
    void Remove(std::map<std::int32_t, std::int32_t>::iterator it) {
        auto element = std::find(outstanding.begin(), outstanding.end(), it->second);
        if (element != outstanding.end()) outstanding.erase(element);
        contributions.erase(it);
    }

    std::map<std::int32_t, std::int32_t> contributions;
    std::vector<std::int32_t> outstanding;
    std::deque<std::int32_t> queued;
};

CAsyncFeedbackImpl::CAsyncFeedbackImpl(nvldata::CData& data, IAsyncFeedbackSink* sink)
    : m_nRecordSlot(data.RecordLocalDataRegistrar().Register()), m_pSink(sink) {}

CAsyncFeedbackImpl::~CAsyncFeedbackImpl() = default;

void CAsyncFeedbackImpl::Configure(const std::vector<int>& severity, int defaultCode,
                                   int combinationStart, int ackCode) {
    m_severity = severity;
    m_nDefaultCode = defaultCode;
    m_nCombinationStart = combinationStart;
    m_nAckCode = ackCode;
    m_bConfigured = true;
}

CNVLSeqNoMap* CAsyncFeedbackImpl::Find(nvldata::CRecord& record) const {
    return static_cast<CNVLSeqNoMap*>(record.LocalData().Get(m_nRecordSlot));
}

CNVLSeqNoMap& CAsyncFeedbackImpl::Get(nvldata::CRecord& record) {
    CNVLSeqNoMap* map = Find(record);
    if (map == nullptr) {
        map = new CNVLSeqNoMap;
        record.LocalData().Set(m_nRecordSlot, map);
    }
    return *map;
}

int CAsyncFeedbackImpl::Combine(int a, int b) const {
    const auto pa = std::find(m_severity.begin(), m_severity.end(), a);
    const auto pb = std::find(m_severity.begin(), m_severity.end(), b);
    if (pa != m_severity.end() && pb != m_severity.end()) return pa <= pb ? a : b;
    if (pa != m_severity.end()) return a;
    if (pb != m_severity.end()) return b;
    btl::LogErr("Cannot determine severity of unknown NAK");
    return m_nDefaultCode;
}

int CAsyncFeedbackImpl::CodesOf(std::int32_t sequence) const {
    const auto entry = m_nakCodes.find(sequence);
    if (entry == m_nakCodes.end() || entry->second.empty()) return m_nDefaultCode;
    auto code = entry->second.begin();
    int result = *code;
    for (++code; code != entry->second.end(); ++code) result = Combine(result, *code);
    return result;
}

std::int32_t CAsyncFeedbackImpl::Drain(CNVLSeqNoMap& map, std::int32_t sequence, int& accumulator,
                                       bool& metNak) {
    std::int32_t last = sequence;
    metNak = false;
    while (!map.queued.empty()) {
        const std::int32_t waiting = map.queued.front();
        map.queued.pop_front();
        last = waiting;
        const auto entry = m_nakCodes.find(waiting);
        if (entry == m_nakCodes.end()) continue;
        for (int code : entry->second) accumulator = Combine(accumulator, code);
        metNak = true;
        m_nakCodes.erase(entry);
    }
    return last;
}

void CAsyncFeedbackImpl::OnContribution(nvldata::CRecord& record, std::int32_t contribution,
                                        std::int32_t sequence) {
    if (!m_bConfigured) return;
    CNVLSeqNoMap& map = Get(record);
    if (!map.contributions.emplace(contribution, sequence).second) {
        btl::LogErr(
            "LOGIC ERROR: Unable to set contribution id for Plexaro sequence number [%d] as "
            "it already exists",
            sequence);
        return;
    }
    map.outstanding.push_back(sequence);
}

bool CAsyncFeedbackImpl::Settle(nvldata::CRecord& record, std::int32_t contribution,
                                const char* kind, CNVLSeqNoMap*& map, std::int32_t& sequence) {
    if (!m_bConfigured) return false;
    map = Find(record);
    if (map == nullptr) return false;
    const auto it = map->contributions.find(contribution);
    if (it == map->contributions.end()) {
        btl::LogErr(
            "LOGIC ERROR: Cannot send %s feedback message for record [%s].  Plexaro "
            "sequence number not found",
            kind, record.GetName().c_str());
        return false;
    }
    sequence = it->second;
    map->Remove(it);
    return true;
}

void CAsyncFeedbackImpl::OnNAK(nvldata::CRecord& record, std::int32_t contribution, int code) {
    if (!m_bConfigured) return;
    CNVLSeqNoMap* map = Find(record);
    if (map != nullptr) {
        const auto it = map->contributions.find(contribution);
        if (it != map->contributions.end()) m_nakCodes[it->second].insert(code);
    }
    std::int32_t sequence = 0;
    if (!Settle(record, contribution, "NAK", map, sequence)) return;
    if (map->IsOutstanding(sequence)) return;
    int combined = CodesOf(sequence);
    bool metNak = false;
    const std::int32_t last = Drain(*map, sequence, combined, metNak);
    m_nakCodes.erase(sequence);
    m_pSink->OnSendNAK(record.GetName(), last, combined);
}

template <class SendPositive>
void CAsyncFeedbackImpl::Acknowledge(nvldata::CRecord& record, CNVLSeqNoMap& map,
                                     std::int32_t sequence, bool nakNamesLast,
                                     SendPositive&& sendPositive) {
    if (map.IsOutstanding(sequence)) return;
    const std::string& name = record.GetName();
    if (m_nakCodes.count(sequence) != 0) {
        // An earlier contribution of this update was refused.
        int combined = CodesOf(sequence);
        bool metNak = false;
        const std::int32_t last = Drain(map, sequence, combined, metNak);
        m_pSink->OnSendNAK(name, nakNamesLast ? last : sequence, combined);
        m_nakCodes.erase(sequence);
        return;
    }
    int accumulator = m_nCombinationStart;
    bool metNak = false;
    const std::int32_t last = Drain(map, sequence, accumulator, metNak);
    if (metNak) {
        if (sequence >= last)
            btl::LogErr(
                "LOGIC ERROR: acknowledged sequence number greater than generated sequence "
                "number");
        sendPositive(sequence);
        m_pSink->OnSendNAK(name, last, accumulator);
    } else {
        sendPositive(last);
    }
}

void CAsyncFeedbackImpl::OnACK(nvldata::CRecord& record, std::int32_t contribution, int value) {
    CNVLSeqNoMap* map = nullptr;
    std::int32_t sequence = 0;
    if (!Settle(record, contribution, "ACK", map, sequence)) return;
    Acknowledge(record, *map, sequence, true,
                [&](std::int32_t s) { m_pSink->OnSendACK(record.GetName(), s, value, true); });
}

void CAsyncFeedbackImpl::OnThrottleACK(nvldata::CRecord& record, std::int32_t contribution,
                                       int code, int t1, int t2, int t3, int t4) {
    CNVLSeqNoMap* map = nullptr;
    std::int32_t sequence = 0;
    if (!Settle(record, contribution, "throttle ACK", map, sequence)) return;
    Acknowledge(record, *map, sequence, false, [&](std::int32_t s) {
        m_pSink->OnSendThrottle(record.GetName(), s, code, t2, t1, t3, t4);
    });
}

void CAsyncFeedbackImpl::OnResendRequired(nvldata::CRecord& record, std::int32_t contribution,
                                          int code) {
    if (!m_bConfigured) return;
    CNVLSeqNoMap* map = Find(record);
    if (map == nullptr) return;
    const auto it = map->contributions.find(contribution);
    if (it == map->contributions.end()) return;
    const std::int32_t sequence = it->second;
    map->Remove(it);
    m_pSink->OnSendNAK(record.GetName(), sequence, code);
}

void CAsyncFeedbackImpl::OnGenerateAcknowledgement(nvldata::CRecord& record, std::int32_t sequence,
                                                   int code) {
    CNVLSeqNoMap& map = Get(record);
    if (!map.HasOutstanding()) {
        if (code == m_nAckCode)
            m_pSink->OnSendACK(record.GetName(), sequence, 0, false);
        else
            m_pSink->OnSendNAK(record.GetName(), sequence, code);
        return;
    }
    map.queued.push_back(sequence);
    if (code != m_nAckCode) m_nakCodes[sequence].insert(code);
}

void CAsyncFeedbackImpl::OnGenerateThrottleAcknowledgement(nvldata::CRecord& record,
                                                           std::int32_t sequence, int code, int t1,
                                                           int t2, int t3, int t4) {
    CNVLSeqNoMap& map = Get(record);
    if (!map.HasOutstanding()) {
        m_pSink->OnSendThrottle(record.GetName(), sequence, code, t2, t1, t3, t4);
        return;
    }
    map.queued.push_back(sequence);
}

void CAsyncFeedbackImpl::OnContributionState(EOutputHandlerState state) {
    if (m_bConfigured) m_pSink->OnContributionState(state);
}

}  // namespace ovrel
