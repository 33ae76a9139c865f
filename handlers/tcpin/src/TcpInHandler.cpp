#include "TcpInHandler.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <Brantel/BTLTick.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusModelBuilder.h>
#include <XmlConfigStore/RecordsetProps.h>

#include <cstdlib>

namespace {

std::string Str(const qz::QZString& text) {
    return std::string(text.data(), text.length());
}

qz::QZString Text(const std::string& text) {
    return qz::QZString(text.data(), text.size());
}

}  // namespace

CTcpIn::CTcpIn()
    : CHXBGHandler(nullptr, 0, nullptr, 0, kHandlerFlags),
      m_store(*this),
      m_records(*this, &m_store) {
    const char* alarm = nvlclassic::GetHXBGEnv("TCPI_LATENCY_ALARM");
    if (alarm != nullptr) m_latencyAlarm_ms = static_cast<uint32_t>(std::atoi(alarm));
}

CTcpIn::~CTcpIn() {
    StopServer();
    DisableTracing();
}

std::string CTcpIn::FtolSuffix() {
    if (GetFtolMode() == 'N' || GetFtolActivationState() != 0) return ".+";
    return ".-";
}

// ---- start-up, timer, shut-down -------------------------------------------------------------

void CTcpIn::OnStartup(const qz::QZString& handlerConfig,
                       qz::TPtrDlistIterator<nvlclassic::CVSRecordDef>& recordDefs) {
    if (handlerConfig.length() != 0) {
        try {
            m_settings.Read(handlerConfig);
        } catch (const std::exception& e) {
            // The fields read before the fault stay; the rest keep their defaults.
            btl::LogErr("Unable to read the handler configuration completely: %s", e.what());
        }
    }
    if (m_settings.activityLogging != 0) {
        m_activityLog = std::make_unique<CActivityLog>();
        m_activityLog->Open(btl::GetInstallRootPath(), GetHandlerName(),
                            m_settings.maxActivityLogMB);
    }
    ReadTemplates();

    while (nvlclassic::CVSRecordDef* def = recordDefs()) {
        if (nvlclassic::DRIsDynamicRecord(def->GetName()) || def->IsPageBased() == 0) continue;
        if (IsPFKnownPage(def->GetName()) == 0) continue;
        m_store.AddPage(def->GetName(), Str(def->GetRecordSet()));
    }

    PFSInitialize(1, 10);
    if (CPFSConfigDef* config = GetPFSConfigDef()) {
        while (CPFSPageGroupDef* group = config->PopPageGroupDef()) PFSActivatePageGroup(group);
        delete config;
    }
    OnPFSSessionRestored();

    // The handler starts with no contributor.
    if (m_settings.clearIfNoConnections != 0) {
        ClearVSRecord(nullptr);
        ReapplyStaticText(nullptr);
    }
    StartServer();
    if (m_latencyAlarm_ms != 0) {
        btl::LogInfo(
            "ACK Latency Alarm enabled: a warning will be logged if the handler takes more than "
            "%d ms to process an incoming message requiring an ACK",
            static_cast<int32_t>(m_latencyAlarm_ms));
    }
    CreateStatusItems();
}

void CTcpIn::ReadTemplates() {
    qz::TPtrDlistIterator<qz::QZString> names = GetTemplateNames();
    while (qz::QZString* name = names()) {
        qz::QZString config;
        HXBGTemplateType type = HXBG_TEMPLATE_STATIC;
        GetTemplateConfig(name->data(), config, type, true);
        if (type == HXBG_TEMPLATE_DYNAMIC) {
            int capacity = 0;
            GetTemplateMaxDynRecds(name->data(), capacity);
            CTcpInDynamicConfig dynamicConfig;
            if (config.length() != 0) {
                try {
                    dynamicConfig.Read(config);
                } catch (const std::exception& e) {
                    btl::LogErr("Unable to read the configuration of template %s: %s", name->data(),
                                e.what());
                }
            }
            std::unordered_map<std::string, std::string> stamps(
                dynamicConfig.timestampRules.begin(), dynamicConfig.timestampRules.end());
            m_records.AddDynTemplate(std::make_unique<CDynTemplate>(
                Str(*name), capacity, std::move(stamps), Str(dynamicConfig.chainName)));
        } else if (type == HXBG_TEMPLATE_PAGE) {
            m_store.AddTemplate(Str(*name));
            m_records.SetRowFieldPrefix(Str(*name), RowFieldPrefixOf(Str(*name)));
        }
    }
}

std::string CTcpIn::RowFieldPrefixOf(const std::string& recordSet) {
    nvlcfg::CHandler* handler = GetRealHandler().GetConfigHandler();
    if (handler == nullptr) return "";
    nvlcfg::CRecordSet* config = handler->RecordSets().FindByName(recordSet);
    if (config == nullptr || config->Properties().IsNull(nvlcfg::CRecordSet::PrivCfg)) return "";
    try {
        std::string recordSetConfig;
        std::string pageConfig;
        CRecordsetProps::GetPortableConfigString(
            config->Properties().GetString(nvlcfg::CRecordSet::PrivCfg), recordSetConfig,
            pageConfig);
        if (pageConfig.empty()) return "";
        CTcpInPageConfig page;
        page.Read(Text(pageConfig));
        return Str(page.rowPrefix);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to read the page configuration of record set %s: %s", recordSet.c_str(),
                    e.what());
        return "";
    }
}

bool CTcpIn::IsPageBasedRecordSet(const std::string& recordSet) {
    nvlcfg::CHandler* handler = GetRealHandler().GetConfigHandler();
    if (handler == nullptr) return false;
    const nvlcfg::CRecordSet* config = handler->RecordSets().FindByName(recordSet);
    return config != nullptr && !config->Properties().IsNull(nvlcfg::CRecordSet::PageBased) &&
           config->Properties().GetBool(nvlcfg::CRecordSet::PageBased);
}

void CTcpIn::ClearAllRecords() {
    ClearVSRecord(nullptr);
    m_records.ClearTemplates();
    ReapplyStaticText(nullptr);
    tcpin::TFieldList none;
    m_store.SyncChains("", none);
}

void CTcpIn::OnTimer() {
    if (m_server) {
        const bool hadClients = m_server->GetClientCount() != 0;
        m_server->CheckClients();
        if (hadClients && m_server->GetClientCount() == 0 && m_settings.clearIfNoConnections != 0) {
            btl::LogInfo("There are no client connections - clearing all records");
            ClearAllRecords();
            m_flushCounter = 3;
        }
        EditStatusItem(m_connectionsItemId, m_server->GetClientCount());
    }
    if (m_trace) m_trace->ReapViewers();
    if (++m_flushCounter >= 3) {
        m_flushCounter = 0;
        m_store.FlushChains();
    }
    OnPFSTimerTick();
    m_store.Sweep();
}

void CTcpIn::OnShutdown() {
    StopServer();
    PFSShutdown();
    DisableTracing();
}

// ---- connections and tracing -----------------------------------------------------------------

bool CTcpIn::StartServer() {
    m_server = std::make_unique<CTCPServer>(*this, m_settings.disconnectIfNoMessages != 0,
                                            m_settings.inactivityTimeoutSec);
    return m_server->Start(m_settings.port.data());
}

void CTcpIn::StopServer() {
    m_server.reset();
}

void CTcpIn::EnableTracing() {
    if (!m_trace) {
        m_trace = CTraceServer::Start();
        if (!m_trace) return;
    }
    btl::LogInfo("Tracing is enabled on port %d.", m_trace->GetPort());
}

void CTcpIn::DisableTracing() {
    m_trace.reset();
}

void CTcpIn::TraceValue(const std::string& record, const std::string& field,
                        const std::string& value) {
    if (m_trace) m_trace->TraceValue(record, field, value);
}

// ---- messages --------------------------------------------------------------------------------

void CTcpIn::ParseMessage(const char* body, uint32_t length, CTCPClient& client) {
    const uint32_t start = btl::GetTickCount();
    if (length == 0) return;
    const char* error = nullptr;
    const tcpin::EParseResult result = tcpin::ParseTcpInBody(body, length, m_message, error);
    if (result == tcpin::EParseResult::eFailed) {
        btl::LogErr("%s", error);
        return;
    }
    if (result != tcpin::EParseResult::eComplete) return;
    bool replyWanted = false;
    std::string reply;
    try {
        ProcessMessage(m_message, replyWanted, reply, client.GetPeerAddress());
    } catch (const std::exception& e) {
        // A contributor's message never ends the handler: it is refused.
        btl::LogErr("Failed to process message for record [%s]: %s", m_message.record.c_str(),
                    e.what());
        bool wanted = false;
        tcpin::ClassifyFunction(m_message.function, wanted);
        replyWanted = wanted;
        reply = BuildNakReply();
    }
    if (!replyWanted) return;
    client.SendReply(reply.data(), static_cast<uint32_t>(reply.size()));
    if (m_latencyAlarm_ms == 0) return;
    const uint32_t now = btl::GetTickCount();
    if (tcpin::IsLatencyAlarm(start, now, m_latencyAlarm_ms)) {
        btl::LogWarn("HIGH ACK LATENCY: %d ms (alarm configured at %d ms)",
                     static_cast<int32_t>(now - start), static_cast<int32_t>(m_latencyAlarm_ms));
    }
}

void CTcpIn::ProcessMessage(tcpin::CTcpInMessage& message, bool& replyWanted, std::string& reply,
                            const std::string& peer) {
    const char* functionName = tcpin::GetFunctionName(message.function.c_str());
    if (btl::IsProtoLoggingEnabled()) {
        std::string values;
        values.reserve(message.fields.size() * 50);
        for (const auto& [field, value] : message.fields)
            values.append("{").append(field).append("=").append(value).append("}");
        btl::LogProto("DATA : Func=[%s] Peer=[%s] Param=[%s] Record=[%s] Values=[%s]", functionName,
                      peer.c_str(), message.param.c_str(), message.record.c_str(), values.c_str());
    }
    if (m_activityLog) {
        m_activityLog->Write(functionName, message.param, message.record, message.fields, peer);
    }
    bool wanted = false;
    bool ack = false;
    switch (tcpin::ClassifyFunction(message.function, wanted)) {
        case tcpin::EFunction::ePing:
            ack = true;
            break;
        case tcpin::EFunction::eInsert:
            if (const std::string* recordSet = m_records.FindStaticRecordSet(message.record)) {
                ack = m_records.Insert(message.record, *recordSet, message.fields);
            } else {
                btl::LogErr(
                    "Unable to process static record insert for record [%s] - record set not "
                    "known",
                    message.record.c_str());
            }
            break;
        case tcpin::EFunction::eDynInsert:
            ack = m_records.DynamicInsert(message.record, message.param, message.fields);
            break;
        case tcpin::EFunction::eDynDrop:
            ack = m_records.DynamicDrop(message.record, message.param);
            break;
        case tcpin::EFunction::eDynSync:
            ack = m_records.DynamicSync(message.param, message.fields);
            btl::LogProto("DynSync function completed.");
            break;
        case tcpin::EFunction::eUnknown:
            btl::LogErr("Received unknown function code %s.", message.function.c_str());
            replyWanted = false;
            return;
    }
    replyWanted = wanted;
    if (wanted) reply = ack ? BuildAckReply() : BuildNakReply();
}

bool CTcpIn::WriteRecord(const std::string& record, const std::string& recordSet,
                         const tcpin::TFieldList& fields, bool pageBased) {
    nvlclassic::CVSRecordData data(record.c_str(), recordSet.c_str(), pageBased ? 1 : 0, 0,
                                   nullptr);
    for (const auto& [field, value] : fields)
        data.AddFieldData(new nvlclassic::CVSFieldData(Text(field), Text(value)));
    return VSUpstream(data, nullptr) != 0;
}

void CTcpIn::RemoveRecord(const std::string& record, const std::string& recordSet) {
    CHXBGHandler::DropRecord(record.c_str(), recordSet.c_str());
}

// ---- static records, commands, status ---------------------------------------------------------

void CTcpIn::OnStaticRecordAdd(const qz::QZString& recordSetName, const qz::QZString& recordName) {
    m_records.OnStaticRecordAdd(Str(recordSetName), Str(recordName));
}

void CTcpIn::OnStaticRecordDrop(const qz::QZString& recordSetName, const qz::QZString& recordName) {
    m_records.OnStaticRecordDrop(Str(recordSetName), Str(recordName));
}

void CTcpIn::OnCommand(unsigned int command, const char* recordSetName, const char* recordName,
                       const char*, const char*, int, int) {
    switch (command) {
        case kResetCommand:
            btl::LogInfo("Resetting TCP connecton...");
            StopServer();
            StartServer();
            break;
        case kEnableTracingCommand:
            btl::LogInfo("Received request from front end to enable tracing.");
            EnableTracing();
            EditStatusItem(m_tracingItemId, true);
            break;
        case kDisableTracingCommand:
            btl::LogInfo("Received request from front end to disable tracing.");
            DisableTracing();
            EditStatusItem(m_tracingItemId, false);
            break;
        case kClearRecordCommand:
            btl::LogInfo("Clearing Record %s...", recordName != nullptr ? recordName : "");
            ClearVSRecord(recordSetName, recordName);
            if (recordName != nullptr && IsPFKnownPage(recordName) != 0)
                ReapplyStaticText(recordName);
            break;
        default:
            break;
    }
}

void CTcpIn::OnSetRecordControlID(nvlstatus::CStatusDataItem& item, const nvldata::CRecordSet&,
                                  const nvldata::CRecord&) {
    item.SetControlId(kRecordControlId);
}

// ---- page formatting engine ------------------------------------------------------------------

void CTcpIn::OnPFSRequestRecord(const char*, const char*, const char* recordName,
                                CPFSRecordToken* token) {
    m_store.RequestRecord(recordName, token);
}

void CTcpIn::OnPFSCloseRecord(const char*, const char*, CPFSRecordToken* token) {
    m_store.CloseRecord(token);
}

void CTcpIn::OnPFSRequestChain(const char*, const char* pageName, const char* chainName,
                               CPFSChainToken* token, int, const char*) {
    m_store.RequestChain(pageName, chainName, token);
}

void CTcpIn::OnPFSPublishPage(const char*, const CPFSPageImage* page) {
    if (page == nullptr) return;
    const std::string pageName = Str(page->GetPageName());
    const std::string* recordSet = m_records.FindStaticRecordSet(pageName);
    if (recordSet == nullptr) {
        btl::LogErr("OnPFSPublishPage( %s ) failed - page template not known", pageName.c_str());
        return;
    }
    nvlclassic::CVSRecordData data(pageName.c_str(), recordSet->c_str(), 1, 0, nullptr);
    std::string fieldName;
    for (int row = 0; row < page->GetRows(); ++row) {
        qz::QZString text;
        int changed = 0;
        page->GetRow(row, &text, &changed);
        if (changed == 0) continue;
        // The row of index i is published as the field of row number i + 2.
        nvlconst::BuildHandlerPageRowFieldName(row + 2, fieldName);
        data.AddFieldData(new nvlclassic::CVSFieldData(Text(fieldName), text));
        TraceValue(pageName, fieldName, Str(text));
    }
    VSUpstream(data, nullptr);
}
