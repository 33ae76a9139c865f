#include "CacheTriggerRecordStore.h"

#include <HandlerFrame/DataTransport.h>

#include <PlexaroCore/DataModel.h>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

namespace {
CDataTransport& TransportOf(CCacheRecordStatus& owner) {
    return owner.GetRecordSetCache().GetHandlerCache().GetTransport();
}
}  // namespace

CCacheTriggerRecordStore::CCacheTriggerRecordStore(CCacheRecordStatus& owner)
    : m_owner(owner),
      m_record(owner.GetRecord()),
      m_copy(owner.GetRecord().GetParent().CreateUnidentifiedRecord(true)) {
    m_copy.LocalData().Set(TransportOf(owner).GetCopyRecordSlot(), new CCloneRecordStore(owner));
}

CCacheTriggerRecordStore::~CCacheTriggerRecordStore() {
    TransportOf(m_owner).DropCopyRecord(m_record, m_copy);
    m_record.GetParent().DestroyUnidentifiedRecord(m_copy);
}

void CCacheTriggerRecordStore::Capture(nvldata::utils::CUpdateTracker& tracker,
                                       std::uint64_t layer) {
    const std::uint64_t count = m_record.GetFieldCount();
    for (std::uint64_t fid = 0; fid < count; ++fid)
        if (m_record.IsFieldAllocated(fid))
            m_copy.GetField(fid).SetValue(0, m_record.GetField(fid).GetValue(layer));
    tracker.MergeUpdatedFields(&m_copy, tracker, &m_record);
    tracker.PopRecord(&m_record);
    m_triggered = false;
}

}  // namespace nvlhand::impl::dxp
