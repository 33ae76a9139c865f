#include "CacheHandlerStatus.h"

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>
#include <vector>

#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"
#include "DelayDataCache.h"
#include "OutputGateConfiguration.h"
#include "ValidationManager.h"

namespace nvlhand::impl::dxp {

using nvldata::CDataXactInfo;

CCacheHandlerStatus::CCacheHandlerStatus(nvldata::CHandler& handler, CDataTransport& transport)
    : m_handler(handler), m_transport(transport), m_lastPassTime(GetClock().GetTime()) {}

CCacheHandlerStatus::~CCacheHandlerStatus() = default;

const btl::IClock& CCacheHandlerStatus::GetClock() const {
    return m_transport.GetData().GetClock();
}

void CCacheHandlerStatus::OnSuspensionChanged(CCacheSuspensionNotifier& notifier, bool) {
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets())
        if (CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet))
            cache->OnSuspensionChanged(notifier, true);
}

void CCacheHandlerStatus::Refresh(nvldata::utils::CUpdateTracker& tracker) {
    nvldata::CScopedDataXact scope(m_transport.GetData(), CDataXactInfo::type_CacheRefresh, true);
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets())
        if (CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet))
            cache->Refresh(tracker);
}

void CCacheHandlerStatus::PublishSuspension() {
    auto& props = m_handler.Properties();
    const auto id = nvldata::CHandler::prop_CacheStatus;
    if (props.IsNull(id) || props.GetBool(id) != IsOwnSuspended())
        props.SetBool(id, IsOwnSuspended(), true);
}

void CCacheHandlerStatus::Route(CCacheQueueItem& item) { item.Release(); }

bool CCacheHandlerStatus::IsGateBlocking() const {
    return m_gateBlocking || (m_gate && m_gate->IsBlocking());
}

void CCacheHandlerStatus::CountHeldUpdate() {
    if (m_gate) m_gate->CountHeldUpdate();
}

void CCacheHandlerStatus::TickOutputGates() {
    if (m_gate) m_gate->Evaluate();
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets())
        if (CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet))
            cache->EvaluateOutputGate();
}

bool CCacheHandlerStatus::HasOutputGateFeature(const nvlcfg::CHandler& handlerConfig) {
    const auto& props = handlerConfig.Properties();
    return !props.IsNull(nvlcfg::CHandler::rt_Type) &&
           (static_cast<std::uint32_t>(props.GetInt(nvlcfg::CHandler::rt_Type)) & 0x4000000u) != 0;
}

void CCacheHandlerStatus::ApplyMappedStringSettings(const nvlcfg::CHandler& handlerConfig) {
    const auto& props = handlerConfig.Properties();
    try {
        m_mappedStrings.Reconfigure(props.IsNull(nvlcfg::CHandler::MappedStrings)
                                        ? std::string()
                                        : props.GetString(nvlcfg::CHandler::MappedStrings));
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update mapped strings for handler [%s] - [%s]",
                    m_handler.GetName().c_str(), e.what());
    }
}

void CCacheHandlerStatus::ApplyOutputGateSettings(const nvlcfg::CHandler& handlerConfig) {
    try {
        if (!HasOutputGateFeature(handlerConfig)) return;
        const auto& props = handlerConfig.Properties();
        const std::string text = props.IsNull(nvlcfg::CHandler::OutputGate)
                                     ? std::string()
                                     : props.GetString(nvlcfg::CHandler::OutputGate);
        if (!m_gate)
            m_gate = std::make_unique<COutputGateConfiguration>(
                m_transport, m_transport.GetHost(), m_handler, GetClock());
        m_gate->Apply(text);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update output gate for handler [%s] - [%s]",
                    m_handler.GetName().c_str(), e.what());
    }
}

void CCacheHandlerStatus::ReleaseThrottledRecords() {
    const btl::IClock& clock = GetClock();
    m_lastPassTime = clock.GetTime();
    const std::uint32_t now = clock.GetTickCount();
    m_lastPassTick = now;
    const std::uint64_t pass = ++m_releasePass;

    // A queue stays a candidate while its first record is due and has not already failed in
    // this pass (a failed record waits at the end of its queue for the next pass).
    auto isDue = [now, pass](CCacheQueue& queue) {
        auto* first = static_cast<CCacheRecordStatus*>(queue.GetFirst());
        return first && first->GetFailedPass() != pass && first->IsDue(now);
    };
    std::vector<CCacheQueue*> candidates;
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets()) {
        CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet);
        if (cache && isDue(cache->GetThrottleQueue())) candidates.push_back(&cache->GetThrottleQueue());
    }
    if (candidates.empty()) return;

    nvldata::CScopedDataXact scope(m_transport.GetData(), CDataXactInfo::type_Unknown, true);
    while (!candidates.empty()) {
        std::size_t chosen = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i)
            if (!candidates[chosen]->GetFirst()->IsMoreOverdueThan(*candidates[i]->GetFirst(), now))
                chosen = i;
        CCacheRecordStatus& record = static_cast<CCacheRecordStatus&>(*candidates[chosen]->GetFirst());
        if (!record.Release()) record.SetFailedPass(pass);
        if (!isDue(*candidates[chosen])) candidates.erase(candidates.begin() + chosen);
    }
}

std::string CCacheHandlerStatus::GetDelayFolderRoot() const {
    return m_delayFolderRoot.empty() ? nvlconst::GetFileLocationCache() : m_delayFolderRoot;
}

void CCacheHandlerStatus::TickDelayCaches() {
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets())
        if (CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet))
            cache->GetDelayCache().Tick();
}

void CCacheHandlerStatus::RebuildDerivedFieldsAndTimer() {
    std::uint32_t period = 2000;
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets()) {
        CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet);
        if (!cache) continue;
        cache->RebuildDerivedFieldOrder();
        cache->GetValidationManager().Prepare();
        if (cache->IsThrottling()) period = std::min(period, cache->GetThrottlePeriod());
        if (cache->DelaysData()) period = std::min<std::uint32_t>(period, 100);
    }
    m_transport.SetTimerPeriod(period);
}

void CCacheHandlerStatus::LogRecordSetFilterStatistics() {
    if (IsFilteringEnabled()) return;
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets())
        if (CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet))
            cache->LogFilterStatistics(false);
}

bool CCacheHandlerStatus::CompileExpression(
    const std::string& text, std::shared_ptr<nvl::calcetta::CStoredExpression>& expression) {
    std::size_t errorPosition = 0;
    nvl::calcetta::EErrorClue clue = nvl::calcetta::eSyntaxError;
    if (m_parser.Parse(text, errorPosition, expression, clue)) return true;
    btl::LogErr("Failed to compile Calcetta expression '%s'", text.c_str());
    return false;
}

}  // namespace nvlhand::impl::dxp
