#include "TcpInFrame/TcpInFrame.h"

#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>

#include <cstdio>
#include <ctime>

#include "Brantel/BTLLogging.h"
#include "ConversationSink.h"
#include "PlexaroConst/NvlConst.h"
#include "TcpInFrame/TraceServer.h"

namespace tcpi {

CTcpInFrame* CTcpInFrame::m_pInstance = nullptr;

CTcpInFrame::CTcpInFrame(std::int32_t mode) : nvlhand::CHandlerBase(mode) { m_pInstance = this; }

CTcpInFrame::~CTcpInFrame() {
    m_pendingTimestamps.clear();
    m_engine.reset();
    if (m_pInstance == this) m_pInstance = nullptr;
}

bool CTcpInFrame::IsActiveServer() { return IsHandlerActivated(); }

bool CTcpInFrame::ProtocolLoggingOn() { return btl::IsProtoLoggingEnabled(); }

void CTcpInFrame::GetSink(IConversationSink_v1*& sink, bool& callerOwns) {
    sink = nullptr;
    callerOwns = true;
    nvldata::CHandler* dataHandler = GetHandler();
    if (dataHandler == nullptr) return;
    sink = new CConversationSinkImpl_v1(*this, GetDataModel(), *dataHandler);
}

void CTcpInFrame::NoClientsConnected() {
    if (!m_clearWhenNoClients) return;
    btl::LogInfo("Last client disconnected, now clearing all records");
    nvldata::CHandler* dataHandler = GetHandler();
    if (dataHandler == nullptr) return;
    nvldata::CScopedDataXact xact(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
    dataHandler->RecordSets().ForEachItem([&](nvldata::CRecordSet& set) {
        const bool dynamic =
            !set.Properties().IsPropertyNull(nvldata::CRecordSet::prop_DynamicRecords) &&
            set.Properties().GetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords);
        if (dynamic) {
            std::vector<std::string> names;
            set.Records().ForEachItem([&](nvldata::CRecord& r) { names.push_back(r.GetName()); });
            for (const auto& name : names) set.Records().Remove(name);
        } else {
            set.Records().ForEachItem([&](nvldata::CRecord& r) { r.Clear(GetInputLayer()); });
        }
    });
}

void CTcpInFrame::ClearRecord(nvldata::CRecord& record) {
    nvldata::CScopedDataXact xact(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
    record.Clear(GetInputLayer());
}

void CTcpInFrame::AddTimestampField(const STimestampRule& rule) {
    nvldata::CHandler* dataHandler = GetHandler();
    nvldata::CRecordSet* set =
        dataHandler == nullptr ? nullptr : dataHandler->RecordSets().FindByName(rule.recordSetName);
    if (set == nullptr || set->FieldDefs().FindByName(rule.timestampFieldName) == nullptr ||
        set->FieldDefs().FindByName(rule.triggerFieldName) == nullptr) {
        btl::LogErr(
            "NotFoundException while adding timestamp field. RecordSet[%s] Field[%s] "
            "TimestampField[%s].\r\nException: %s",
            rule.recordSetName.c_str(), rule.triggerFieldName.c_str(),
            rule.timestampFieldName.c_str(), "Item not found");
        return;
    }
    m_timestamps[rule.recordSetName][rule.triggerFieldName] = rule.timestampFieldName;
}

void CTcpInFrame::ClearAllTimestampFields(const std::string& recordSetName) {
    m_timestamps.erase(recordSetName);
}

void CTcpInFrame::UpdateTimestampField(nvldata::CRecord& record,
                                       const nvldata::CFieldDef& trigger) {
    const auto set = m_timestamps.find(record.GetParent().GetName());
    if (set == m_timestamps.end()) return;
    const auto rule = set->second.find(trigger.GetName());
    if (rule == set->second.end()) return;
    const nvldata::CFieldDef* def = record.GetParent().FieldDefs().FindByName(rule->second);
    if (def == nullptr) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    record.GetField(*def).SetValueString(GetInputLayer(), stamp, nvldata::CValue::orh_ASCII,
                                         false);
}

void CTcpInFrame::SetPageRowMapping(const std::string& recordSetName, const std::string& prefix,
                                    bool padRowNumbers, std::int32_t pageHeight) {
    auto& rows = m_pageRows[recordSetName];
    rows.clear();
    for (std::int32_t i = 1; i <= pageHeight; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%0*d", padRowNumbers ? 2 : 1, i);
        std::string field;
        nvlconst::BuildHandlerPageRowFieldName(i, field);
        rows[prefix + key] = field;
    }
}

const std::map<std::string, std::string>* CTcpInFrame::FindPageRowMapping(
    const std::string& set) const {
    const auto it = m_pageRows.find(set);
    return it == m_pageRows.end() ? nullptr : &it->second;
}

void CTcpInFrame::SetClientCanContribute(const std::set<std::string>& addresses,
                                         const std::string& recordSetName) {
    if (!m_engine) return;
    for (const auto& address : addresses) m_engine->SetClientCanContribute(address, recordSetName);
}

void CTcpInFrame::OnStartup() {
    OnConfigureEngine();
    BuildStatusItems();
    static_cast<IEngineSink*>(this)->OnUpdateConnectedClientCount(0);
    OnUpdateTCPPort();
    UpdateTracingItem();
    GetConfigModel().GetChangeNotifier().Register(*this);
}

void CTcpInFrame::OnConfigXactComplete(const nvlcfg::CConfig&) {
    const auto pending = std::move(m_pendingTimestamps);
    m_pendingTimestamps.clear();
    for (const auto& rule : pending) AddTimestampField(rule);
}

void CTcpInFrame::OnTimerTick() {
    if (m_engine) m_engine->Pump();
    ReapTraceViewers();
}

void CTcpInFrame::OnStopRequested(std::uint32_t) {
    m_engine.reset();
    DisableTracing();
    ShutdownComplete();
}

void CTcpInFrame::OnShutdown() {
    m_engine.reset();
    DisableTracing();
}

}  // namespace tcpi
