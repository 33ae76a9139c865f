// The data transport's life, its schema bookkeeping, the pipeline run at the end of each data
// transaction, suspension and timers.

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>

#include <exception>

#include "CacheFieldDefStatus.h"
#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"
#include "Reconfiguration.h"
#include "CacheTriggerRecordStore.h"
#include "UpdateFormatter.h"

namespace nvlhand::impl::dxp {

using nvldata::CDataXactInfo;
using nvldata::CScopedDataXact;
using nvldata::utils::CUpdateTracker;

namespace {

// 100-nanosecond units of a relative due time.
std::int64_t RelativeDue(std::uint32_t ms) { return -static_cast<std::int64_t>(ms) * 10000; }

const char* SuspensionText(bool suspend) { return suspend ? "suspended" : "enabled"; }

}  // namespace

CDataTransport::CDataTransport(IDataTransportHost& host, nvlcfg::CConfig& config,
                               nvldata::CData& data, std::uint64_t inputLayer,
                               std::uint64_t outputLayer)
    : m_host(host),
      m_config(config),
      m_data(data),
      m_inputLayer(inputLayer),
      m_outputLayer(outputLayer),
      m_formatter(std::make_unique<CDataTransportUpdateFormatter>(*this, outputLayer, *this,
                                                                  host.GetVPIManager())),
      m_reconfiguration(std::make_unique<CReconfigurationSet>()),
      m_timer(false) {
    SetReconfigurationSet(m_reconfiguration.get());
    m_handlerSlot = data.HandlerLocalDataRegistrar().Register();
    m_recordSetSlot = data.RecordSetLocalDataRegistrar().Register();
    m_recordSlot = data.RecordLocalDataRegistrar().Register();
    m_fieldDefSlot = data.FieldDefLocalDataRegistrar().Register();
    m_copyRecordSlot = data.RecordLocalDataRegistrar().Register();

    data.GetChangeNotifier().RegisterSchema(m_schemaListener);
    data.GetChangeNotifier().RegisterXact(m_xactListener);
    config.GetChangeNotifier().Register(m_configListener);
    try {
        m_timer.Set(RelativeDue(c_firstTimerDelayMs), c_initialTimerPeriodMs, false);
        host.GetEvtMgr().RegisterObject(&m_timer, this);
    } catch (...) {
        config.GetChangeNotifier().Deregister(m_configListener);
        data.GetChangeNotifier().DeregisterXact(m_xactListener);
        data.GetChangeNotifier().DeregisterSchema(m_schemaListener);
        throw;
    }
}

CDataTransport::~CDataTransport() {
    SetReconfigurationSet(nullptr);
    m_reconfiguration.reset();
    m_host.GetEvtMgr().UnregisterObject(&m_timer);
    m_config.GetChangeNotifier().Deregister(m_configListener);
    m_data.GetChangeNotifier().DeregisterXact(m_xactListener);
    m_data.GetChangeNotifier().DeregisterSchema(m_schemaListener);
    // The caches point back at this transport: they go with it rather than with the model.
    if (m_handlerCache) DetachCaches(m_handlerCache->GetHandler());
    DeleteTrackers();
}

void CDataTransport::DetachCaches(const nvldata::CRecordSet& recordSet) {
    for (nvldata::CRecord& record : recordSet.Records()) record.LocalData().Set(m_recordSlot, nullptr);
    for (nvldata::CFieldDef& fieldDef : recordSet.FieldDefs())
        fieldDef.LocalData().Set(m_fieldDefSlot, nullptr);
    recordSet.LocalData().Set(m_recordSetSlot, nullptr);
}

void CDataTransport::DetachCaches(const nvldata::CHandler& handler) {
    if (!HandlerCacheOf(handler)) return;
    for (nvldata::CRecordSet& recordSet : handler.RecordSets()) DetachCaches(recordSet);
    if (HandlerCacheOf(handler) == m_handlerCache) m_handlerCache = nullptr;
    handler.LocalData().Set(m_handlerSlot, nullptr);
}

void CDataTransport::DeleteTrackers() {
    m_pending.reset();
    m_output.reset();
    m_blanked.reset();
    m_validated.reset();
    m_forcedRecompute.reset();
    m_forcedSend.reset();
}

CDataTransport::EXactType CDataTransport::GetXactType() const {
    return m_data.GetXactInfo().GetType();
}

CCacheHandlerStatus* CDataTransport::HandlerCacheOf(const nvldata::CHandler& handler) const {
    return static_cast<CCacheHandlerStatus*>(handler.LocalData().Get(m_handlerSlot));
}

CCacheRecordSetStatus* CDataTransport::RecordSetCacheOf(const nvldata::CRecordSet& rs) const {
    return static_cast<CCacheRecordSetStatus*>(rs.LocalData().Get(m_recordSetSlot));
}

CCacheRecordStatus* CDataTransport::RecordCacheOf(const nvldata::CRecord& record) const {
    return static_cast<CCacheRecordStatus*>(record.LocalData().Get(m_recordSlot));
}

CCacheFieldDefStatus* CDataTransport::FieldDefCacheOf(const nvldata::CFieldDef& fieldDef) const {
    return static_cast<CCacheFieldDefStatus*>(fieldDef.LocalData().Get(m_fieldDefSlot));
}

CCacheRecordStatus* CDataTransport::CloneOwnerOf(const nvldata::CRecord& record) const {
    auto* clone = static_cast<CCloneRecordStore*>(record.LocalData().Get(m_copyRecordSlot));
    return clone ? &clone->GetOwner() : nullptr;
}

// ---- schema ----

void CDataTransport::OnHandlerAdd(const nvldata::CHandler& added) {
    nvldata::CHandler& handler = m_data.Handlers().GetByName(added.GetName());
    if (m_pending) {
        btl::LogErr("Handler %s already initialised: cannot initialise twice.",
                    handler.GetName().c_str());
    } else {
        m_pending = std::make_unique<CUpdateTracker>(handler, m_inputLayer, nullptr, true);
        m_output = std::make_unique<CUpdateTracker>(handler, m_inputLayer, nullptr, false);
        m_blanked = std::make_unique<CUpdateTracker>(handler, m_inputLayer, nullptr, false);
        m_validated = std::make_unique<CUpdateTracker>(handler, m_inputLayer, nullptr, false);
        m_forcedRecompute = std::make_unique<CUpdateTracker>(handler, m_inputLayer, nullptr, false);
        m_forcedSend = std::make_unique<CUpdateTracker>(handler, m_inputLayer, nullptr, false);
        btl::LogInfo("Data Transport for Handler %s initialised.", handler.GetName().c_str());
    }
    auto cache = std::make_unique<CCacheHandlerStatus>(handler, *this);
    m_handlerCache = cache.get();
    handler.LocalData().Set(m_handlerSlot, cache.release());
    m_formatter->SetHandlerInterface(m_handlerCache);
}

void CDataTransport::OnHandlerRemove(const nvldata::CHandler& handler) {
    m_reconfiguration = std::make_unique<CReconfigurationSet>();
    SetReconfigurationSet(m_reconfiguration.get());
    DeleteTrackers();
    DetachCaches(handler);
    m_handlerCache = nullptr;
    m_formatter->SetHandlerInterface(nullptr);
    m_formatter->SetRecordSetInterface(nullptr);
}

void CDataTransport::OnRecordSetAdd(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& added) {
    CCacheHandlerStatus* handlerCache = HandlerCacheOf(handler);
    if (!handlerCache) {
        btl::LogAbort("Data Transport trying to add cache structure for recordset when handler "
                      "cache structure doesn't exist");
        return;
    }
    auto& recordSet = const_cast<nvldata::CRecordSet&>(added);
    recordSet.LocalData().Set(m_recordSetSlot,
                              new CCacheRecordSetStatus(*handlerCache, recordSet));
}

void CDataTransport::OnRecordSetRemove(const nvldata::CHandler&,
                                       const nvldata::CRecordSet& recordSet) {
    ForgetReconfiguration(RecordSetCacheOf(recordSet));
    for (nvldata::CRecord& record : recordSet.Records())
        if (CCacheRecordStatus* cache = RecordCacheOf(record)) cache->DropRecordStore(true);
    for (nvldata::CFieldDef& fieldDef : recordSet.FieldDefs()) ForgetReconfiguration(&fieldDef);
    // The record and field caches refer to the record set's cache: they go first.
    DetachCaches(recordSet);
    m_formatter->SetRecordSetInterface(nullptr);
}

void CDataTransport::OnRecordAdd(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) {
    CCacheRecordSetStatus* recordSetCache = RecordSetCacheOf(recordSet);
    if (!recordSetCache) {
        btl::LogAbort("Data Transport trying to add cache structure for record when recordset "
                      "cache structure doesn't exist");
        return;
    }
    auto cache = std::make_unique<CCacheRecordStatus>(*recordSetCache, record);
    CCacheRecordStatus& added = *cache;
    record.LocalData().Set(m_recordSlot, cache.release());
    LoadStaticTexts(recordSet, record, added);
}

void CDataTransport::OnRecordRemove(nvldata::CRecord& record) {
    ForgetReconfiguration(RecordCacheOf(record));
    record.LocalData().Set(m_recordSlot, nullptr);
}

void CDataTransport::OnFieldDefAdd(const nvldata::CRecordSet& recordSet,
                                   const nvldata::CFieldDef& fieldDef) {
    CCacheRecordSetStatus* recordSetCache = RecordSetCacheOf(recordSet);
    if (recordSetCache) recordSetCache->WatchFieldDef(fieldDef.GetName(), fieldDef.GetID(), true);
    if (FieldDefCacheOf(fieldDef) || !recordSetCache) return;
    auto cache = std::make_unique<CCacheFieldDefStatus>(
        std::make_unique<nvlrules::CExcelFormatter>(), *recordSetCache, fieldDef);
    CCacheFieldDefStatus& added = *cache;
    fieldDef.LocalData().Set(m_fieldDefSlot, cache.release());
    LoadFieldSettings(recordSet, fieldDef, added);
}

void CDataTransport::OnFieldDefEdit(const nvldata::CRecordSet& recordSet,
                                    const nvldata::CFieldDef& fieldDef,
                                    nvldata::CFieldDef::PropIds id) {
    if (id != nvldata::CFieldDef::prop_MasterId) return;
    if (CCacheRecordSetStatus* cache = RecordSetCacheOf(recordSet))
        cache->WatchFieldDef(fieldDef.GetName(), fieldDef.GetID(), false);
}

void CDataTransport::OnFieldDefRemove(const nvldata::CRecordSet& recordSet,
                                      const nvldata::CFieldDef& fieldDef) {
    CCacheRecordSetStatus* recordSetCache = RecordSetCacheOf(recordSet);
    CCacheFieldDefStatus* fieldCache = FieldDefCacheOf(fieldDef);
    if (recordSetCache && fieldCache && fieldCache->IsDerived())
        recordSetCache->RemoveDerivedField(*fieldCache, true);
    ForgetReconfiguration(&fieldDef);
    fieldDef.LocalData().Set(m_fieldDefSlot, nullptr);
    if (recordSetCache) recordSetCache->UnwatchFieldDef(fieldDef.GetName(), fieldDef.GetID());
}

// ---- the pipeline ----

void CDataTransport::TrimForced(CUpdateTracker& tracker, nvldata::CRecord& record) {
    if (!tracker.IsRecordDirty(&record)) return;
    m_scratchBits = tracker.GetBitVector(&record);
    m_scratchBits.RemoveMatches(m_pending->GetBitVector(&record));
    tracker.PopRecord(&record);
    if (m_scratchBits.FindFirstSet() != btl::BTLBitVec::npos)
        tracker.MergeUpdatedFields(&record, m_scratchBits, GetXactType());
}

void CDataTransport::ProcessUpdatedRecords() {
    if (!m_pending) return;
    while (nvldata::CRecord* record = m_pending->GetFirst()) {
        try {
            TrimForced(*m_forcedRecompute, *record);
            TrimForced(*m_forcedSend, *record);
            if (CCacheRecordStatus* cache = RecordCacheOf(*record)) {
                const std::uint64_t nameField = cache->GetRecordSetCache().GetDynRecNameFieldId();
                if (cache->IsInitial() && nameField != CCacheRecordSetStatus::c_noField)
                    record->GetField(nameField).SetValueString(m_inputLayer, record->GetName(),
                                                               nvldata::CValue::orh_ASCII);
                cache->GetRecordSetCache().EvaluateDerivedFields(*cache, m_pending.get(), nullptr);
                cache->ClearInitial();
                cache->OnRecordUpdated(*m_pending);
            }
        } catch (const std::exception& e) {
            btl::LogErr("Failed to process update of record [%s] - %s",
                        record->GetName().c_str(), e.what());
        }
        // The record may have been popped by a listener of the formatted output.
        if (m_pending && m_pending->GetFirst() == record) m_pending->PopFirst();
    }
}

void CDataTransport::DropCopyRecord(nvldata::CRecord& realRecord, nvldata::CRecord& copyRecord) {
    for (CUpdateTracker* tracker :
         {m_output.get(), m_blanked.get(), m_validated.get(), m_forcedRecompute.get(),
          m_forcedSend.get()}) {
        if (!tracker) continue;
        tracker->MergeUpdatedFields(&realRecord, *tracker, &copyRecord);
        tracker->PopRecord(&copyRecord);
    }
}

// ---- suspension ----

void CDataTransport::SetHandlerSuspension(nvldata::CHandler& handler, bool suspend) {
    CScopedDataXact scope(m_data, CDataXactInfo::type_Unknown, true);
    CCacheHandlerStatus* cache = HandlerCacheOf(handler);
    if (!cache) {
        btl::LogWarn("Failed setting handler suspension state due to missing Data Transport "
                     "Cache structure ");
        return;
    }
    btl::LogInfo("Setting handler suspension state to %s", SuspensionText(suspend));
    if (suspend)
        cache->Suspend(*this);
    else
        cache->Resume(*this);
}

void CDataTransport::SetRecordSetSuspension(nvldata::CRecordSet& recordSet, bool suspend) {
    CScopedDataXact scope(m_data, CDataXactInfo::type_Unknown, true);
    CCacheRecordSetStatus* cache = RecordSetCacheOf(recordSet);
    if (!cache) {
        btl::LogWarn("Failed setting record set suspension state due to missing Data Transport "
                     "Cache structure ");
        return;
    }
    btl::LogInfo("Setting record set suspension state for record set %s to %s",
                 recordSet.GetName().c_str(), SuspensionText(suspend));
    if (suspend)
        cache->Suspend(*this);
    else
        cache->Resume(*this);
}

void CDataTransport::SetRecordSuspension(nvldata::CRecord& record, bool suspend) {
    CScopedDataXact scope(m_data, CDataXactInfo::type_Unknown, true);
    CCacheRecordStatus* cache = RecordCacheOf(record);
    if (!cache) {
        btl::LogWarn("Failed setting record suspension state due to missing Data Transport "
                     "Cache structure ");
        return;
    }
    btl::LogInfo("Setting record suspension state for record [%s], record set [%s] to %s",
                 record.GetName().c_str(), record.GetParent().GetName().c_str(),
                 SuspensionText(suspend));
    if (suspend)
        cache->Suspend(*this);
    else
        cache->Resume(*this);
}

void CDataTransport::OnRecordSuspended(CCacheQueueItem& item, bool) {
    if (item.IsQueued()) item.GetOwner().Route(item);
}

void CDataTransport::OnRecordResumed(CCacheQueueItem& item, bool) {
    if (item.IsQueued()) item.GetOwner().Route(item);
}

// ---- output gates ----

void CDataTransport::OnHandlerGateClosed() {
    btl::LogInfo("Output gate disabling output: all updates will be discarded.");
    DropAllWaitingUpdates();
}

void CDataTransport::DropAllWaitingUpdates() {
    if (!m_output) return;
    while (nvldata::CRecord* record = m_output->GetFirst()) {
        CCacheRecordStatus* cache = CloneOwnerOf(*record);
        if (!cache) cache = RecordCacheOf(*record);
        if (cache) cache->MoveTo(nullptr);
        m_output->PopFirst();
    }
}

void CDataTransport::OnHandlerGateOpened(bool refresh) {
    btl::LogInfo("Output gate enabling output");
    if (!m_handlerCache) return;
    if (refresh)
        m_handlerCache->Refresh(*m_output);
    else
        DropAllWaitingUpdates();
}

void CDataTransport::DropWaitingUpdates(const nvldata::CRecordSet& recordSet) {
    for (nvldata::CRecord& record : recordSet.Records()) {
        CCacheRecordStatus* cache = RecordCacheOf(record);
        if (cache) cache->MoveTo(nullptr);
        if (!m_output) continue;
        m_output->PopRecord(&record);
        if (cache && cache->HasRecordStore()) m_output->PopRecord(&cache->GetRecordToFormat());
    }
}

void CDataTransport::OnRecordSetGateClosed(nvldata::CRecordSet& recordSet) {
    btl::LogInfo("Output gate disabling output for record set [%s]: updates for this record set "
                 "will be discarded.",
                 recordSet.GetName().c_str());
    DropWaitingUpdates(recordSet);
}

void CDataTransport::OnRecordSetGateOpened(nvldata::CRecordSet& recordSet, bool refresh) {
    if (m_handlerCache && m_handlerCache->IsGateBlocking()) {
        btl::LogInfo("Output gate open for record set [%s] however handler output gate is still "
                     "closed",
                     recordSet.GetName().c_str());
        return;
    }
    btl::LogInfo("Output gate enabling output for record set [%s]", recordSet.GetName().c_str());
    CCacheRecordSetStatus* cache = RecordSetCacheOf(recordSet);
    if (!cache) return;
    if (refresh && m_output)
        cache->Refresh(*m_output);
    else
        DropWaitingUpdates(recordSet);
}

// ---- timers ----

bool CDataTransport::OnObjectSignalled(const btl::IBTLKernelObject*) {
    if (m_handlerCache) {
        m_handlerCache->TickDelayCaches();
        m_handlerCache->ReleaseThrottledRecords();
    }
    return true;
}

void CDataTransport::SetTimerPeriod(std::uint32_t ms) {
    const std::uint32_t period = ms > 99 ? ms : c_minimumTimerPeriodMs;
    m_timer.Set(RelativeDue(period), static_cast<std::int32_t>(period), false);
    m_timerPeriodMs = period;
}

void CDataTransport::OnHandlerTimer() {
    if (!m_handlerCache) return;
    m_handlerCache->TickOutputGates();
    m_handlerCache->LogFilterStatistics(false);
    m_handlerCache->LogRecordSetFilterStatistics();
}

void CDataTransport::OnConfigXactApplied(bool initial) {
    if (m_handlerCache) {
        if (initial) LoadConfiguredSettings();
        m_handlerCache->RebuildDerivedFieldsAndTimer();
        if (!initial) m_handlerCache->TickDelayCaches();
    }
    if (!initial) ApplyRecordedReconfiguration();
    // What the initial configuration reported is dropped with the old set.
    m_reconfiguration = std::make_unique<CReconfigurationSet>();
    SetReconfigurationSet(m_reconfiguration.get());
}

void CDataTransport::ApplyRecordedReconfiguration() {
    std::unique_ptr<CReconfigurationSet> recorded = std::move(m_reconfiguration);
    SetReconfigurationSet(nullptr);
    if (!recorded || !m_handlerCache) return;
    CReconfigurationHandlerFilter filter(*m_handlerCache);
    for (const auto& item : recorded->Items()) item->Apply(filter);
    recorded.reset();
    filter.Execute();
}

void CDataTransport::ForgetReconfiguration(const void* object) {
    if (m_reconfiguration) m_reconfiguration->Forget(object);
}

}  // namespace nvlhand::impl::dxp
