// The pull of the Kernel data link: each time the link's driver can take another message, the
// next changed record of the layer-0 update tracker goes out to the handlers interested in its
// changed fields, one record per call.

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

void CHandlerBaseImpl::HandlerOnWriteMsg(nvldata::CHandlerDataCodec& codec) {
    if (m_fullTickManager->IsEnabled()) {
        try {
            PullFullTick(codec);
        } catch (const std::exception& error) {
            btl::LogErr("Failed to send full-tick updates to interested handlers - %s",
                        error.what());
        }
        m_xact.Reset();
        m_xactBuilder.Reset();
        return;
    }
    if (!m_updateTracker) return;
    const std::uint32_t startTime = m_data.GetXactInfo().GetStartTimeForOutput();
    while (!m_updateTracker->IsEmpty()) {
        bool sent = false;
        try {
            sent = PullRecord(codec, startTime);
        } catch (const std::exception& error) {
            // One record that cannot be sent must not stop the others.
            const nvldata::CRecord* record = m_updateTracker->GetFirst();
            btl::LogErr("Failed to send update of record [%s] to interested handlers - %s",
                        record != nullptr ? record->GetName().c_str() : "", error.what());
        }
        m_xact.Reset();
        m_xactBuilder.Reset();
        if (!m_updateTracker->IsEmpty()) m_updateTracker->PopFirst();
        if (sent) return;
    }
}

bool CHandlerBaseImpl::PullRecord(nvldata::CHandlerDataCodec& codec, std::uint32_t startTime) {
    nvldata::CRecord& record = *m_updateTracker->GetFirst();
    nvldata::CRecordSet& recordSet = record.GetParent();
    nvldata::CHandler& handler = recordSet.GetParent();
    nvldata::CDataXactInfo::EXactType type = nvldata::CDataXactInfo::type_DataUpdate;
    nvldata::CDataXactInfo::EXactType tracked = nvldata::CDataXactInfo::type_NoTransaction;
    if (m_updateTracker->GetTransactionType(&record, tracked) &&
        tracked != nvldata::CDataXactInfo::type_NoTransaction)
        type = tracked;
    // A page record held back from images goes out whole, as an image, with its first change.
    auto& props = record.Properties();
    const auto& hp = handler.Properties();
    const auto& rp = recordSet.Properties();
    if (!hp.IsPropertyNull(nvldata::CHandler::prop_DelayedPageImages) &&
        hp.GetPropertyBool(nvldata::CHandler::prop_DelayedPageImages) &&
        !rp.IsPropertyNull(nvldata::CRecordSet::prop_PageBased) &&
        rp.GetPropertyBool(nvldata::CRecordSet::prop_PageBased) &&
        !props.IsPropertyNull(nvldata::CRecord::prop_Reserved4) &&
        !props.GetPropertyBool(nvldata::CRecord::prop_Reserved4)) {
        props.SetPropertyBool(nvldata::CRecord::prop_Reserved4, true, true);
        type = nvldata::CDataXactInfo::type_DataImage;
    }
    if (!recordSet.HasInterestedHandlers()) return false;
    m_xactBuilder.Reset();
    m_updateTracker->EnumerateFirstFields(m_xactBuilder);
    const nvldata::CRecipients recipients = m_xactBuilder.GetAllRecipients();
    if (recipients.count == 0) return false;
    m_xact.Reset();
    m_xact.BeginEdit(nvldata::CDataXact::ent_Handler, handler.GetName());
    m_xact.BeginEdit(nvldata::CDataXact::ent_RecordSet,
                     rp.GetPropertyLong(nvldata::CRecordSet::prop_RecordSetId));
    m_xact.BeginEdit(nvldata::CDataXact::ent_Record, record.GetName());
    m_xactBuilder.WriteFields(m_xact, CHandlerBase::GetOutputLayer());
    m_xact.EndEdit(nvldata::CDataXact::ent_Record);
    m_xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
    m_xact.EndEdit(nvldata::CDataXact::ent_Handler);
    codec.Send(recipients, type, m_xact, startTime);
    m_data.ResetXactInfoStartTimeOutput();
    return true;
}

void CHandlerBaseImpl::WriteFullTickUpdate(const nvldata::utils::CRecordFullTickUpdate& update) {
    nvldata::CRecord& record = *update.GetRecord();
    nvldata::CRecordSet& recordSet = record.GetParent();
    m_xact.Reset();
    m_xactBuilder.Reset();
    m_xact.BeginEdit(nvldata::CDataXact::ent_Handler, recordSet.GetParent().GetName());
    m_xact.BeginEdit(nvldata::CDataXact::ent_RecordSet,
                     recordSet.Properties().GetPropertyLong(nvldata::CRecordSet::prop_RecordSetId));
    m_xact.BeginEdit(nvldata::CDataXact::ent_Record, record.GetName());
    m_xactBuilder.WriteFullTickFields(m_xact, CHandlerBase::GetOutputLayer(), record,
                                      update.GetFields());
    m_xact.EndEdit(nvldata::CDataXact::ent_Record);
    m_xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
    m_xact.EndEdit(nvldata::CDataXact::ent_Handler);
}

void CHandlerBaseImpl::PullFullTick(nvldata::CHandlerDataCodec& codec) {
    if (!m_fullTickTracker || m_fullTickTracker->IsSendingQueueEmpty()) return;
    // The oldest update decides: nobody receives it (dropped), or nobody who does has had this
    // handler's image yet (everything waits).
    WriteFullTickUpdate(*m_fullTickTracker->GetFirstUpdatedRecord());
    const nvldata::CRecipients first = m_xactBuilder.GetAllRecipients();
    if (first.count == 0) {
        m_fullTickTracker->DequeueSendingQueue();
        return;
    }
    bool anyReady = false;
    for (std::size_t k = 0; k < first.count && !anyReady; ++k)
        anyReady = IsHandlerReady(first.ids[k]);
    if (!anyReady) return;
    // About half of the queue per write notification (at least one update), oldest first; the
    // driver calls again for the rest while it can write.
    const std::uint32_t startTime = m_data.GetXactInfo().GetStartTimeForOutput();
    const std::uint64_t batch =
        std::max<std::uint64_t>(1, m_fullTickTracker->GetSendingQueueSize() / 2);
    for (std::uint64_t sent = 0; sent < batch && !m_fullTickTracker->IsSendingQueueEmpty();
         ++sent) {
        std::unique_ptr<nvldata::utils::CRecordFullTickUpdate> update =
            m_fullTickTracker->DequeueSendingQueue();
        WriteFullTickUpdate(*update);
        codec.Send(m_xactBuilder.GetAllRecipients(), nvldata::CDataXactInfo::type_DataUpdate,
                   m_xact, startTime);
        m_data.ResetXactInfoStartTimeOutput();
    }
}

}  // namespace nvlhand::impl
