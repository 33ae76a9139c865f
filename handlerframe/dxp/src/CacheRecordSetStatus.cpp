#include "CacheRecordSetStatus.h"

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>
#include <exception>

#include "CacheFieldDefStatus.h"
#include "CacheHandlerStatus.h"
#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

using nvldata::CDataXactInfo;

namespace {
using List = std::vector<CCacheFieldDefStatus*>;
const char* const c_suspendField = "CTL_REC_SUSPEND";
const char* const c_dynRecNameField = "DYN_REC_NAME";
}  // namespace

CCacheRecordSetStatus::CCacheRecordSetStatus(CCacheHandlerStatus& handlerCache,
                                             nvldata::CRecordSet& recordSet)
    : m_handlerCache(handlerCache), m_recordSet(recordSet) {
    for (const nvldata::CFieldDef& fieldDef : recordSet.FieldDefs())
        WatchFieldDef(fieldDef.GetName(), fieldDef.GetID(), true);
}

CCacheRecordSetStatus::~CCacheRecordSetStatus() {
    for (List* list : {&m_independent, &m_dependent, &m_unresolved})
        for (CCacheFieldDefStatus* cache : *list) cache->SetListed(false);
    if (DelaysData()) {
        CDataTransport& transport = m_handlerCache.GetTransport();
        for (nvldata::CRecord& record : m_recordSet.Records())
            if (CCacheRecordStatus* cache = transport.RecordCacheOf(record))
                cache->DropRecordStore(true);
    }
}

bool CCacheRecordSetStatus::IsSuspended() const {
    return m_handlerCache.IsSuspended() || IsOwnSuspended();
}

void CCacheRecordSetStatus::OnSuspensionChanged(CCacheSuspensionNotifier& notifier, bool) {
    CDataTransport& transport = m_handlerCache.GetTransport();
    for (nvldata::CRecord& record : m_recordSet.Records())
        if (CCacheRecordStatus* cache = transport.RecordCacheOf(record))
            cache->OnSuspensionChanged(notifier, true);
}

void CCacheRecordSetStatus::Refresh(nvldata::utils::CUpdateTracker& tracker) {
    if (IsGateBlocking()) return;
    CDataTransport& transport = m_handlerCache.GetTransport();
    nvldata::CScopedDataXact scope(transport.GetData(), CDataXactInfo::type_CacheRefresh, true);
    for (nvldata::CRecord& record : m_recordSet.Records())
        if (CCacheRecordStatus* cache = transport.RecordCacheOf(record)) cache->Refresh(tracker);
}

void CCacheRecordSetStatus::PublishSuspension() {
    auto& props = m_recordSet.Properties();
    const auto id = nvldata::CRecordSet::prop_CacheStatus;
    if (props.IsNull(id) || props.GetBool(id) != IsOwnSuspended())
        props.SetBool(id, IsOwnSuspended(), true);
}

void CCacheRecordSetStatus::Route(CCacheQueueItem& item) {
    item.MoveTo(item.GetOwner().IsSuspended() ? &m_suspensionQueue : &m_throttleQueue);
}

void CCacheRecordSetStatus::SetSettings(const COutputControlSettings& settings) {
    m_settings = settings;
    ResolveTriggerField();
}

void CCacheRecordSetStatus::ResolveTriggerField() {
    m_triggerFieldId = c_noField;
    if (m_settings.triggerField.empty()) return;
    if (const nvldata::CFieldDef* fieldDef = m_recordSet.FieldDefs().FindByName(m_settings.triggerField))
        m_triggerFieldId = fieldDef->GetID();
}

void CCacheRecordSetStatus::WatchFieldDef(const std::string& name, std::uint64_t fieldId, bool) {
    if (name == c_suspendField) m_suspendFieldId = fieldId;
    if (name == c_dynRecNameField) m_dynRecNameFieldId = fieldId;
    if (!m_settings.triggerField.empty() && name == m_settings.triggerField)
        m_triggerFieldId = fieldId;
}

void CCacheRecordSetStatus::UnwatchFieldDef(const std::string& name, std::uint64_t) {
    if (name == c_suspendField) m_suspendFieldId = c_noField;
    if (name == c_dynRecNameField) m_dynRecNameFieldId = c_noField;
    if (!m_settings.triggerField.empty() && name == m_settings.triggerField)
        m_triggerFieldId = c_noField;
}

void CCacheRecordSetStatus::ApplyFilteringSettings(const nvlcfg::CRecordSet& recordSetConfig) {
    try {
        const auto& handlerProps = recordSetConfig.GetParent().Properties();
        const auto& props = recordSetConfig.Properties();
        const bool inputHandler = !handlerProps.IsNull(nvlcfg::CHandler::rt_Type) &&
                                  (handlerProps.GetInt(nvlcfg::CHandler::rt_Type) & 1) != 0;
        if (inputHandler && !props.IsNull(nvlcfg::CRecordSet::Filtering)) {
            const std::int32_t seconds = props.GetInt(nvlcfg::CRecordSet::Filtering);
            SetFilterStatistics(seconds != 0, seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0);
        } else {
            SetFilterStatistics(false, 0);
        }
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update duplicate update filtering for record set [%s] handler "
                    "[%s] - [%s]",
                    m_recordSet.GetName().c_str(), m_handlerCache.GetHandler().GetName().c_str(),
                    e.what());
    }
}

std::string CCacheRecordSetStatus::GetStatisticsName() const { return m_recordSet.GetName(); }

}  // namespace nvlhand::impl::dxp
