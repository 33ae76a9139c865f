// The Ovrel operations of the handler base: each passes to the handler's Ovrel part, which
// exists only in the Ovrel edition.

#include <HandlerFrame/AsyncFeedback.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/OvrelUpdates.h>
#include <HandlerFrame/RecordStatusTable.h>
#include <PlexaroConst/NvlConst.h>

#include "HandlerBaseImpl.h"
#include "OvrelSupport.h"

namespace nvlhand {

namespace {

ovrel::CAsyncFeedbackImpl* Feedback(impl::CHandlerBaseImpl& base) {
    impl::COvrelSupport* ovrel = base.GetOvrel();
    return ovrel == nullptr ? nullptr : ovrel->GetAsyncFeedback();
}

}  // namespace

bool CHandlerBase::IsOvrelEnabled() {
    return nvlconst::IsNuvolarOvrel();
}

bool CHandlerBase::OvrelUpdate(nvldata::CRecord& record, std::shared_ptr<ovrel::ITagData> tag) {
    impl::COvrelSupport* ovrel = m_impl->GetOvrel();
    if (ovrel == nullptr) return false;
    ovrel::CNotificationManager* notifications = ovrel->GetNotificationManager();
    return notifications == nullptr || notifications->OvrelUpdate(record, std::move(tag));
}

void CHandlerBase::OvrelCancelUpdate(nvldata::CRecord& record) {
    impl::COvrelSupport* ovrel = m_impl->GetOvrel();
    if (ovrel != nullptr && ovrel->GetNotificationManager() != nullptr)
        ovrel->GetNotificationManager()->OvrelCancelUpdate(record);
}

void CHandlerBase::OvrelNAKAllQueuedInserts() {
    impl::COvrelSupport* ovrel = m_impl->GetOvrel();
    if (ovrel != nullptr && ovrel->GetNotificationManager() != nullptr)
        ovrel->GetNotificationManager()->OvrelNAKAllQueuedInserts();
}

ovrel::QueryRecordStatusResult CHandlerBase::OvrelQueryRecordStatus(const std::string& record,
                                                                    ovrel::RecordStatus& status) {
    impl::COvrelSupport* ovrel = m_impl->GetOvrel();
    if (ovrel == nullptr) return ovrel::eRecordStatusUnavailable;
    return ovrel->GetRecordStatusTable().QueryRecordStatus(record, status);
}

void CHandlerBase::OvrelSetRecordStatus(const std::string& record,
                                        const ovrel::RecordStatus& status) {
    if (impl::COvrelSupport* ovrel = m_impl->GetOvrel())
        ovrel->GetRecordStatusTable().SetRecordStatus(record, status);
}

void CHandlerBase::OvrelDropRecordStatus(const std::string& record) {
    if (impl::COvrelSupport* ovrel = m_impl->GetOvrel())
        ovrel->GetRecordStatusTable().DropRecordStatus(record);
}

void CHandlerBase::OvrelSendInputStatusData(const ovrel::COvrelStatusData& status, bool flag) {
    if (impl::COvrelSupport* ovrel = m_impl->GetOvrel()) ovrel->SendInputStatusData(status, flag);
}

void CHandlerBase::OvrelSendStatusPage(const ovrel::COvrelStatusPage& page) {
    if (impl::COvrelSupport* ovrel = m_impl->GetOvrel()) ovrel->SendStatusPage(page);
}

void CHandlerBase::AsyncFeedbackConfigure(const std::vector<int>& severity, int defaultCode,
                                          int combinationStart, int ackCode) {
    if (impl::COvrelSupport* ovrel = m_impl->GetOvrel())
        ovrel->AsyncFeedbackConfigure(severity, defaultCode, combinationStart, ackCode);
}

void CHandlerBase::AsyncFeedbackOnContribution(nvldata::CRecord& record, std::int32_t contribution,
                                               std::int32_t sequence) {
    if (auto* feedback = Feedback(*m_impl))
        feedback->OnContribution(record, contribution, sequence);
}

void CHandlerBase::AsyncFeedbackOnACK(nvldata::CRecord& record, std::int32_t contribution,
                                      int value) {
    if (auto* feedback = Feedback(*m_impl)) feedback->OnACK(record, contribution, value);
}

void CHandlerBase::AsyncFeedbackOnNAK(nvldata::CRecord& record, std::int32_t contribution,
                                      int code) {
    if (auto* feedback = Feedback(*m_impl)) feedback->OnNAK(record, contribution, code);
}

void CHandlerBase::AsyncFeedbackOnThrottleACK(nvldata::CRecord& record, std::int32_t contribution,
                                              int code, int t1, int t2, int t3, int t4) {
    if (auto* feedback = Feedback(*m_impl))
        feedback->OnThrottleACK(record, contribution, code, t1, t2, t3, t4);
}

void CHandlerBase::AsyncFeedbackOnResendRequired(nvldata::CRecord& record,
                                                 std::int32_t contribution, int code) {
    if (auto* feedback = Feedback(*m_impl)) feedback->OnResendRequired(record, contribution, code);
}

void CHandlerBase::AsyncFeedbackOnContributionState(ovrel::EOutputHandlerState state) {
    if (auto* feedback = Feedback(*m_impl)) feedback->OnContributionState(state);
}

void CHandlerBase::AsyncFeedbackOnGenerateAcknowledgement(nvldata::CRecord& record,
                                                          std::int32_t sequence, int code) {
    if (auto* feedback = Feedback(*m_impl))
        feedback->OnGenerateAcknowledgement(record, sequence, code);
}

void CHandlerBase::AsyncFeedbackOnGenerateThrottleAcknowledgement(nvldata::CRecord& record,
                                                                  std::int32_t sequence, int code,
                                                                  int t1, int t2, int t3, int t4) {
    if (auto* feedback = Feedback(*m_impl))
        feedback->OnGenerateThrottleAcknowledgement(record, sequence, code, t1, t2, t3, t4);
}

}  // namespace nvlhand
