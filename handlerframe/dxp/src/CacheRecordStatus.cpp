// A record's way from its update to the output layer: gates, suspension and throttle queues,
// triggering and release.

#include "CacheRecordStatus.h"

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/DataModel.h>

#include <exception>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheTriggerRecordStore.h"
#include "DelayDataCache.h"
#include "FieldHistory.h"

namespace nvlhand::impl::dxp {

using nvldata::utils::CUpdateTracker;

CCacheRecordStatus::CCacheRecordStatus(CCacheRecordSetStatus& recordSetCache,
                                       nvldata::CRecord& record)
    : m_recordSetCache(recordSetCache),
      m_record(record),
      m_lastEffectiveSuspension(recordSetCache.IsSuspended()) {}

CCacheRecordStatus::~CCacheRecordStatus() {
    MoveTo(nullptr);
    m_store.reset();
}

std::uint32_t CCacheRecordStatus::Now() const {
    return m_recordSetCache.GetHandlerCache().GetClock().GetTickCount();
}

std::uint32_t CCacheRecordStatus::Period() const { return m_recordSetCache.GetThrottlePeriod(); }

bool CCacheRecordStatus::IsSuspended() const {
    return m_recordSetCache.IsSuspended() || IsOwnSuspended();
}

void CCacheRecordStatus::Suspend(CCacheSuspensionNotifier& notifier) {
    m_dataDrivenSuspended = false;
    CCacheControlStatus::Suspend(notifier);
}

void CCacheRecordStatus::Resume(CCacheSuspensionNotifier& notifier) {
    m_dataDrivenSuspended = false;
    CCacheControlStatus::Resume(notifier);
}

void CCacheRecordStatus::OnSuspensionChanged(CCacheSuspensionNotifier& notifier,
                                             bool fromParent) {
    const bool suspended = IsSuspended();
    if (suspended == m_lastEffectiveSuspension) return;
    m_lastEffectiveSuspension = suspended;
    if (suspended)
        notifier.OnRecordSuspended(*this, fromParent);
    else
        notifier.OnRecordResumed(*this, fromParent);
}

void CCacheRecordStatus::Refresh(CUpdateTracker& tracker) {
    CDataTransport& transport = m_recordSetCache.GetHandlerCache().GetTransport();
    tracker.SetAllFieldsDirty(&m_record, transport.GetXactType());
    if (m_recordSetCache.IsTriggeringActive()) {
        Trigger();
        m_store->Capture(tracker, transport.GetInputLayer());
    } else {
        Route(*this);
    }
}

void CCacheRecordStatus::PublishSuspension() {
    auto& props = m_record.Properties();
    const auto id = nvldata::CRecord::prop_CacheStatus;
    if (props.IsNull(id) || props.GetBool(id) != IsOwnSuspended())
        props.SetBool(id, IsOwnSuspended(), true);
}

bool CCacheRecordStatus::IsHeldByGate() {
    return m_recordSetCache.GetHandlerCache().IsGateBlocking() || m_recordSetCache.IsGateBlocking();
}

void CCacheRecordStatus::OnRecordUpdated(CUpdateTracker& tracker) {
    CDataTransport& transport = m_recordSetCache.GetHandlerCache().GetTransport();
    CUpdateTracker& output = *transport.GetOutputTracker();
    if (m_recordSetCache.DelaysData()) {
        DelayUpdate(tracker, output);
        return;
    }
    output.MergeUpdatedFields(&m_record, tracker, nullptr);
    if (m_recordSetCache.IsTriggeringActive()) {
        if (!m_store) return;
        if (m_store->IsTriggered()) m_store->Capture(output, transport.GetInputLayer());
    }
    RouteUnlessHeldByGate();
}

void CCacheRecordStatus::DelayUpdate(CUpdateTracker& tracker, CUpdateTracker& output) {
    CDelayDataCache& delayCache = m_recordSetCache.GetDelayCache();
    if (!tracker.IsRecordDirty(&m_record)) return;
    if (!m_recordSetCache.IsTriggeringActive()) {
        delayCache.DelayRecord(m_record, tracker.GetBitVector(&m_record));
        return;
    }
    // Until the trigger the changed fields wait in the output tracker; the trigger sends them
    // all, with the fields of this update, into the delay.
    output.MergeUpdatedFields(&m_record, tracker, nullptr);
    if (!m_store || !m_store->IsTriggered()) return;
    delayCache.DelayRecord(m_record, output.GetBitVector(&m_record));
    output.PopRecord(&m_record);
    m_store->SetTriggered(false);
}

void CCacheRecordStatus::RouteUnlessHeldByGate() {
    if (IsHeldByGate()) {
        m_recordSetCache.CountHeldUpdate();
        return;
    }
    Route(*this);
}

void CCacheRecordStatus::Route(CCacheQueueItem& item) {
    const bool suspended = IsSuspended();
    if (IsQueued() && GetQueueKind() == (suspended ? CCacheQueue::kind_Suspension
                                                   : CCacheQueue::kind_Throttle))
        return;
    if (suspended)
        m_recordSetCache.Route(item);
    else if (!m_recordSetCache.IsThrottling() || IsDue(Now()))
        m_recordSetCache.GetHandlerCache().Route(item);
    else
        m_recordSetCache.Route(item);
}

bool CCacheRecordStatus::Release() {
    MoveTo(nullptr);
    CCacheHandlerStatus& handlerCache = m_recordSetCache.GetHandlerCache();
    try {
        if (!handlerCache.GetTransport().FormatRecord(*this)) return false;
        m_lastRelease = Now();
        return true;
    } catch (const std::exception& e) {
        if (handlerCache.GetReleaseFailureLog().MayLog())
            btl::LogErr("CCacheRecordStatus::FormatRecordAndRelease failed - %s", e.what());
    }
    // Its fields still wait in the output tracker: the next release pass tries again.
    MoveTo(&m_recordSetCache.GetThrottleQueue());
    return false;
}

bool CCacheRecordStatus::IsDue(std::uint32_t now) const {
    if (m_lastRelease == 0 || !m_recordSetCache.IsThrottling()) return true;
    return static_cast<std::uint32_t>(now - m_lastRelease) >= Period();
}

bool CCacheRecordStatus::IsMoreOverdueThan(const CCacheQueueItem& other,
                                           std::uint32_t now) const {
    const auto& that = static_cast<const CCacheRecordStatus&>(other);
    const std::uint32_t mine = now - m_lastRelease - Period();
    const std::uint32_t theirs = now - that.m_lastRelease - that.Period();
    return mine > theirs;
}

bool CCacheRecordStatus::RerouteIfThrottled() {
    if (!IsQueued()) return false;
    if (GetQueueKind() == CCacheQueue::kind_Suspension) return true;
    m_recordSetCache.Route(*this);
    return true;
}

bool CCacheRecordStatus::RerouteIfSuspended() {
    if (!IsQueued() || GetQueueKind() != CCacheQueue::kind_Suspension) return false;
    Route(*this);
    return true;
}

void CCacheRecordStatus::ApplyDataDrivenSuspension(const nvldata::CValue& value) {
    bool suspend = false;
    try {
        nvldata::CValue copy(value);
        copy.CoerceToBool();
        suspend = copy.GetType() == nvldata::CValue::type_Bool && copy.GetBool();
    } catch (const std::exception&) {
        suspend = false;  // a value that is no bool resumes the record
    }
    btl::LogInfo("Setting record( %s ) data driven suspension state to %s",
                 m_record.GetName().c_str(), suspend ? "suspended" : "enabled");
    CDataTransport& transport = m_recordSetCache.GetHandlerCache().GetTransport();
    if (suspend) {
        Suspend(transport);
        m_dataDrivenSuspended = true;
    } else {
        Resume(transport);
    }
    PublishDataDrivenSuspension(suspend);
}

void CCacheRecordStatus::ReapplyDataDrivenSuspension(bool enabled, std::uint64_t fieldId) {
    CDataTransport& transport = m_recordSetCache.GetHandlerCache().GetTransport();
    if (enabled) {
        if (fieldId >= m_record.GetParent().GetFieldDefCount()) return;
        const nvldata::CValue& value =
            static_cast<const nvldata::CRecord&>(m_record).GetField(fieldId).GetValue(
                transport.GetInputLayer());
        if (!value.IsNull()) ApplyDataDrivenSuspension(value);
    } else if (m_dataDrivenSuspended) {
        Resume(transport);
        PublishDataDrivenSuspension(false);
    }
}

void CCacheRecordStatus::PublishDataDrivenSuspension(bool suspended) {
    CHandlerStatusManager* status =
        m_recordSetCache.GetHandlerCache().GetTransport().GetHandlerStatusManager();
    nvlstatus::CStatusDataItem* root = status != nullptr ? status->GetStatusRoot() : nullptr;
    if (root == nullptr) return;
    // A record set or record that was never given a status item has no suspension to show.
    const auto& setProps = m_record.GetParent().Properties();
    const auto& recordProps = m_record.Properties();
    if (setProps.IsPropertyNull(nvldata::CRecordSet::prop_StatusId) ||
        recordProps.IsPropertyNull(nvldata::CRecord::prop_StatusId)) {
        return;
    }
    const auto setId =
        static_cast<std::uint64_t>(setProps.GetPropertyLong(nvldata::CRecordSet::prop_StatusId));
    const auto recordId =
        static_cast<std::uint64_t>(recordProps.GetPropertyLong(nvldata::CRecord::prop_StatusId));
    nvlstatus::CStatusDataItem* setItem = root->GetSubItem(setId, true);
    nvlstatus::CStatusDataItem* recordItem =
        setItem != nullptr ? setItem->GetSubItem(recordId, true) : nullptr;
    nvlstatus::CStatusDataItem* shown =
        recordItem != nullptr ? recordItem->GetSubItem(c_suspendedItemId, true) : nullptr;
    if (shown != nullptr) shown->SetData(suspended, true, false);
}

void CCacheRecordStatus::Trigger() {
    btl::LogMsg("Update triggered for record [%s] in record set [%s]", m_record.GetName().c_str(),
                m_record.GetParent().GetName().c_str());
    if (!m_store) m_store = std::make_unique<CCacheTriggerRecordStore>(*this);
    m_store->SetTriggered(true);
}

nvldata::CRecord& CCacheRecordStatus::PrepareRecordStore() {
    if (!m_store && m_recordSetCache.DelaysData())
        m_store = std::make_unique<CCacheTriggerRecordStore>(*this);
    else if (m_store && !m_recordSetCache.DelaysData() && !m_recordSetCache.IsTriggeringActive())
        m_store.reset();  // the copy's waiting fields move back onto the real record
    return GetRecordToFormat();
}

void CCacheRecordStatus::DropRecordStore(bool force) {
    if (!m_store || (!force && m_recordSetCache.DelaysData())) return;
    m_store.reset();
}

nvldata::CRecord& CCacheRecordStatus::GetRecordToFormat() const {
    return m_store ? m_store->GetCopyRecord() : m_record;
}

std::uint64_t CCacheRecordStatus::GetFormatLayer() const {
    return m_store ? 0 : m_recordSetCache.GetHandlerCache().GetTransport().GetInputLayer();
}

void CCacheRecordStatus::ReapplyConfiguration(const btl::BTLBitVec& fieldsToFormat,
                                              const btl::BTLBitVec& fieldsToRecompute,
                                              const std::vector<std::uint64_t>& historyResets,
                                              std::uint8_t mark, bool forgetStore) {
    CDataTransport& transport = m_recordSetCache.GetHandlerCache().GetTransport();
    if (!transport.GetOutputTracker()) return;
    const auto type = transport.GetXactType();
    transport.GetForcedRecomputeTracker()->MergeUpdatedFields(&m_record, fieldsToRecompute, type);
    CUpdateTracker* formatInto = m_recordSetCache.DelaysData()
                                     ? transport.GetForcedSendTracker()
                                     : transport.GetForcedRecomputeTracker();
    formatInto->MergeUpdatedFields(&m_record, fieldsToFormat, type);
    if (forgetStore && m_store && !m_recordSetCache.DelaysData()) m_store.reset();
    for (std::uint64_t fieldId : historyResets) {
        if (fieldId >= m_record.GetParent().GetFieldDefCount()) continue;
        if (auto* history = static_cast<CCacheFieldHistory*>(m_record.GetField(fieldId).GetHistory()))
            history->Clear();
    }
    m_recordSetCache.EvaluateDerivedFields(*this, nullptr, &fieldsToRecompute);
    nvldata::CRecord& toFormat = GetRecordToFormat();
    if (IsHeldByGate()) {
        transport.GetPendingTracker()->PopRecord(&toFormat);
        return;
    }
    transport.GetForcedSendTracker()->MergeUpdatedFields(&toFormat, fieldsToFormat, type);
    transport.GetOutputTracker()->MergeUpdatedFields(&toFormat, fieldsToFormat, type);
    m_recordSetCache.Route(*this);
    m_reconfigurationMark = mark;
}

}  // namespace nvlhand::impl::dxp
