#include "CacheRecordSetStatus.h"

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/OutputControlProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <algorithm>
#include <exception>

#include "CacheFieldDefStatus.h"
#include "CacheHandlerStatus.h"
#include "CacheRecordStatus.h"
#include "DelayDataCache.h"
#include "OutputGateConfiguration.h"
#include "Reconfiguration.h"
#include "ValidationManager.h"

namespace nvlhand::impl::dxp {

using nvldata::CDataXactInfo;

namespace {
using List = std::vector<CCacheFieldDefStatus*>;
const char* const c_suspendField = "CTL_REC_SUSPEND";
const char* const c_dynRecNameField = "DYN_REC_NAME";
}  // namespace

CCacheRecordSetStatus::CCacheRecordSetStatus(CCacheHandlerStatus& handlerCache,
                                             nvldata::CRecordSet& recordSet)
    : m_handlerCache(handlerCache),
      m_recordSet(recordSet),
      m_lookup(handlerCache.GetTransport()),
      m_validation(std::make_unique<CRecordSetValidationManager>(*this)),
      m_delayCache(std::make_unique<CDelayDataCache>(*this)) {
    for (const nvldata::CFieldDef& fieldDef : recordSet.FieldDefs())
        WatchFieldDef(fieldDef.GetName(), fieldDef.GetID(), false);
}

CCacheRecordSetStatus::~CCacheRecordSetStatus() {
    if (m_monitorRegistered)
        m_recordSet.GetChangeNotifier().DeregisterValues(
            *this, m_handlerCache.GetTransport().GetInputLayer());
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

void CCacheRecordSetStatus::SetMonitor(bool on) {
    if (on == m_monitorRegistered) return;
    const std::uint64_t layer = m_handlerCache.GetTransport().GetInputLayer();
    if (on) {
        btl::LogInfo("Enabled Suspension/Trigger record update monitor for record set ( %s ) ",
                     m_recordSet.GetName().c_str());
        m_recordSet.GetChangeNotifier().RegisterValues(*this, layer);
    } else {
        btl::LogInfo("Disabled Suspension/Trigger record update monitor for record set ( %s ) ",
                     m_recordSet.GetName().c_str());
        m_recordSet.GetChangeNotifier().DeregisterValues(*this, layer);
    }
    m_monitorRegistered = on;
}

void CCacheRecordSetStatus::ApplyOutputControlSettings(const nvlcfg::CRecordSet& recordSetConfig) {
    btl::LogMsg("Updating Output Control Settings for record set %s",
                m_recordSet.GetName().c_str());
    const auto& props = recordSetConfig.Properties();
    const std::string text = props.IsNull(nvlcfg::CRecordSet::OutputControl)
                                 ? std::string()
                                 : props.GetString(nvlcfg::CRecordSet::OutputControl);
    COutputControlProps bag;
    if (!text.empty()) CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, text);
    const COutputControlProps::Config& config = bag.GetConfig();
    COutputControlSettings settings;
    settings.enableRecordSuspension = config.enableRecordSuspension;
    settings.enableRecordThrottling = config.enableRecordThrottling;
    settings.minimumUpdatePeriodMs =
        config.enableRecordThrottling && config.minimumUpdatePeriod > 0
            ? static_cast<std::uint32_t>(config.minimumUpdatePeriod)
            : 0;
    settings.enableTriggering = config.enableTriggering;
    if (config.enableTriggering) settings.triggerField = config.triggerField;
    settings.delayDataSeconds =
        config.delayData > 0 ? static_cast<std::uint32_t>(config.delayData) : 0;
    SetSettings(settings);
}

void CCacheRecordSetStatus::SetSettings(const COutputControlSettings& settings) {
    CDataTransport& transport = m_handlerCache.GetTransport();
    const std::string oldTrigger = m_settings.triggerField;
    const bool oldSuspension = m_settings.enableRecordSuspension;
    const std::uint32_t oldDelay = m_settings.delayDataSeconds;
    m_settings = settings;
    if (!m_settings.enableTriggering) m_settings.triggerField.clear();

    if (m_settings.enableRecordSuspension != oldSuspension) transport.RecordSuspensionChange(*this);
    if (m_settings.enableTriggering || m_settings.enableRecordSuspension) {
        if (m_settings.enableTriggering) {
            m_triggerFieldId = c_noField;
            if (m_settings.triggerField != oldTrigger) transport.RecordTriggerChange(*this);
            ResolveTriggerField();
        } else if (m_triggerFieldId != c_noField) {
            transport.RecordTriggerChange(*this);
            m_triggerFieldId = c_noField;
        }
        SetMonitor(true);
    } else {
        if (m_triggerFieldId != c_noField) {
            transport.RecordTriggerChange(*this);
            m_triggerFieldId = c_noField;
        }
        SetMonitor(false);
    }

    const std::uint32_t delay = m_settings.delayDataSeconds;
    const std::string& name = m_recordSet.GetName();
    if (delay != oldDelay) {
        if (oldDelay == 0)
            btl::LogInfo("Delay data enabled [%d seconds] for record set [%s]",
                         static_cast<int>(delay), name.c_str());
        else if (delay != 0)
            btl::LogInfo("Delay data period change from [%d seconds] to [%d seconds] for record "
                         "set [%s]",
                         static_cast<int>(oldDelay), static_cast<int>(delay), name.c_str());
        else
            btl::LogInfo("Delay data disabled for record set [%s]", name.c_str());
    }
    // An engine restored from an earlier run takes its first period here even when the delay
    // did not change, so that its held updates can leave.
    if (delay != oldDelay || (m_delayCache->HasEngine() && !m_delayCache->IsPeriodApplied()))
        m_delayCache->SetDelayPeriod(delay);
}

void CCacheRecordSetStatus::OnDelayedRecordReleased(CCacheRecordStatus& recordCache,
                                                    const btl::BTLBitVec& fields) {
    CDataTransport& transport = m_handlerCache.GetTransport();
    nvldata::CRecord& target = recordCache.PrepareRecordStore();
    transport.GetOutputTracker()->MergeUpdatedFields(&target, fields, transport.GetXactType());
    recordCache.RouteUnlessHeldByGate();
}

void CCacheRecordSetStatus::ResolveTriggerField() {
    m_triggerFieldId = c_noField;
    if (m_settings.triggerField.empty()) return;
    if (const nvldata::CFieldDef* fieldDef = m_recordSet.FieldDefs().FindByName(m_settings.triggerField))
        m_triggerFieldId = fieldDef->GetID();
}

void CCacheRecordSetStatus::WatchFieldDef(const std::string& name, std::uint64_t fieldId,
                                          bool live) {
    CDataTransport& transport = m_handlerCache.GetTransport();
    if (name == c_suspendField) {
        m_suspendFieldId = fieldId;
        if (live) transport.RecordSuspensionChange(*this);
    } else if (!m_settings.triggerField.empty() && name == m_settings.triggerField) {
        m_triggerFieldId = fieldId;
    } else if (name == c_dynRecNameField) {
        m_dynRecNameFieldId = fieldId;
        if (live && m_recordSet.Records().GetCount() > 0) {
            nvldata::CScopedDataXact scope(transport.GetData(), CDataXactInfo::type_Unknown, true);
            for (nvldata::CRecord& record : m_recordSet.Records())
                record.GetField(fieldId).SetValueString(transport.GetInputLayer(),
                                                        record.GetName(),
                                                        nvldata::CValue::orh_ASCII);
        }
    }
}

void CCacheRecordSetStatus::UnwatchFieldDef(const std::string&, std::uint64_t fieldId) {
    if (fieldId == m_suspendFieldId) {
        m_suspendFieldId = c_noField;
        m_handlerCache.GetTransport().RecordSuspensionChange(*this);
    } else if (fieldId == m_triggerFieldId) {
        m_triggerFieldId = c_noField;
    } else if (fieldId == m_dynRecNameFieldId) {
        m_dynRecNameFieldId = c_noField;
    }
}

void CCacheRecordSetStatus::OnFieldValueChanged(nvldata::CRecord& record,
                                                const nvldata::CField& field,
                                                std::uint64_t layer) {
    CCacheRecordStatus* cache = m_handlerCache.GetTransport().RecordCacheOf(record);
    if (!cache) return;
    const std::uint64_t id = field.GetFieldDef().GetID();
    if (id == m_triggerFieldId && m_settings.enableTriggering)
        cache->Trigger();
    else if (id == m_suspendFieldId && m_settings.enableRecordSuspension)
        cache->ApplyDataDrivenSuspension(field.GetValue(layer));
}

void CCacheRecordSetStatus::ApplyReconfiguration(
    const CReconfigurationRecordsetFilter& reconfiguration, bool allFields, bool forgetStores,
    bool reapplySuspension) {
    CDataTransport& transport = m_handlerCache.GetTransport();
    const std::size_t count = static_cast<std::size_t>(m_recordSet.GetFieldDefCount());
    btl::BTLBitVec whole;
    whole.Resize(count, 1);
    if (m_recordSet.Records().GetCount() > 0) {
        btl::BTLBitVec resend = reconfiguration.GetResendFields();
        if (allFields) resend = whole;
        const bool suspension =
            m_settings.enableRecordSuspension && m_suspendFieldId != c_noField;
        for (nvldata::CRecord& record : m_recordSet.Records()) {
            CCacheRecordStatus* cache = transport.RecordCacheOf(record);
            if (!cache) continue;
            const bool wholeRecord = reconfiguration.RecordsToResend().count(cache) != 0;
            cache->ReapplyConfiguration(wholeRecord ? whole : resend,
                                        reconfiguration.GetRecomputeFields(),
                                        reconfiguration.HistoryResets(), allFields ? 1 : 0,
                                        forgetStores);
            if (reapplySuspension) cache->ReapplyDataDrivenSuspension(suspension, m_suspendFieldId);
        }
    } else {
        for (CCacheRecordStatus* cache : reconfiguration.RecordsToResend())
            cache->ReapplyConfiguration(whole, whole, {}, 0, false);
    }
    transport.ProcessUpdatedRecords();
}

bool CCacheRecordSetStatus::IsGateBlocking() const {
    return m_gateBlocking || (m_gate && m_gate->IsBlocking());
}

void CCacheRecordSetStatus::CountHeldUpdate() {
    if (m_handlerCache.IsGateBlocking())
        m_handlerCache.CountHeldUpdate();
    else if (m_gate)
        m_gate->CountHeldUpdate();
}

void CCacheRecordSetStatus::EvaluateOutputGate() {
    if (m_gate) m_gate->Evaluate();
}

void CCacheRecordSetStatus::ApplyOutputGateSettings(const nvlcfg::CRecordSet& recordSetConfig) {
    try {
        if (!CCacheHandlerStatus::HasOutputGateFeature(recordSetConfig.GetParent())) return;
        const auto& props = recordSetConfig.Properties();
        const std::string text = props.IsNull(nvlcfg::CRecordSet::OutputGate)
                                     ? std::string()
                                     : props.GetString(nvlcfg::CRecordSet::OutputGate);
        CDataTransport& transport = m_handlerCache.GetTransport();
        if (!m_gate)
            m_gate = std::make_unique<CRecordSetOutputGateConfiguration>(
                transport, transport.GetHost(), m_recordSet, GetClock());
        m_gate->Apply(text);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update output gate for record set [%s] handler [%s] - [%s]",
                    m_recordSet.GetName().c_str(), m_handlerCache.GetHandler().GetName().c_str(),
                    e.what());
    }
}

bool CCacheRecordSetStatus::HasValidationRules() const { return m_validation->HasRules(); }

void CCacheRecordSetStatus::ApplyValidationSettings(const nvlcfg::CRecordSet& recordSetConfig) {
    const auto& props = recordSetConfig.Properties();
    try {
        m_validation->LoadSettings(props.IsNull(nvlcfg::CRecordSet::Validation)
                                       ? std::string()
                                       : props.GetString(nvlcfg::CRecordSet::Validation));
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update validation rules for record set [%s] handler [%s] - [%s]",
                    m_recordSet.GetName().c_str(), m_handlerCache.GetHandler().GetName().c_str(),
                    e.what());
    }
    m_handlerCache.GetTransport().RecordValidationChange(*this);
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

const btl::IClock& CCacheRecordSetStatus::GetClock() const { return m_handlerCache.GetClock(); }

std::string CCacheRecordSetStatus::GetStatisticsName() const { return m_recordSet.GetName(); }

}  // namespace nvlhand::impl::dxp
