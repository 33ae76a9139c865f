#include "FtolConnections.h"

#include <Brantel/BTLLogging.h>

#include "ActiveConfiguration.h"
#include "ServerState.h"
#include "WorkItems.h"

namespace {

void PostToActive(std::unique_ptr<IWorkItem> item) {
    CActiveConfiguration* active = CServerState::Instance().GetActiveConfiguration();
    if (active == nullptr) {
        btl::LogErr("No active configuration to take partner work item [%d].", item->GetType());
        return;
    }
    active->PostWorkItem(std::move(item));
}

void PostToEditable(std::unique_ptr<IWorkItem> item) {
    IWorkItemPoster* editable = CServerState::Instance().GetEditableConfiguration();
    if (editable == nullptr) {
        btl::LogErr("No editable configuration to take partner work item [%d].", item->GetType());
        return;
    }
    editable->PostWorkItem(std::move(item));
}

}  // namespace

void CConfigServerFtolSinkImpl::AnnounceConnection(nvlcfg::CConfigServerFtolCodec& codec) {
    btl::LogInfo("Connected to fault tolerant partner.");
    if (!CServerState::Instance().IsActive()) codec.RequestActiveConfig();
}

void CConfigServerFtolSinkImpl::OnRequestActiveConfig() {
    PostToActive(std::make_unique<CWorkItemFtolSendToPartner>());
}

void CConfigServerFtolSinkImpl::OnActiveConfiguration(int32_t requestId,
                                                      std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                                      const std::string& text) {
    if (CServerState::Instance().IsActive()) {
        btl::LogErr(
            "Received an active configuration from FTOL partner server while this is the active "
            "partner. Message id[%u].",
            static_cast<uint32_t>(requestId));
        return;
    }
    auto item = std::make_unique<CWorkItemFtolReplaceActiveConfiguration>();
    item->messageId = static_cast<uint32_t>(requestId);
    item->xact = std::move(xact);
    item->text = text;
    PostToActive(std::move(item));
}

void CConfigServerFtolSinkImpl::OnAckActiveConfiguration(int32_t requestId) {
    btl::LogInfo(
        "Received acknowledgment of active configuration from backup partner. Message id[%u].",
        static_cast<uint32_t>(requestId));
    PostToEditable(std::make_unique<CWorkItemSendScheduledToActive>());
}

void CConfigServerFtolSinkImpl::OnNakActiveConfiguration(int32_t requestId,
                                                         const std::string& reason) {
    btl::LogErr(
        "Received NAK of active configuration from backup partner. Message id[%u]. Reason [%s].",
        static_cast<uint32_t>(requestId), reason.c_str());
}

void CConfigServerFtolSinkImpl::OnScheduledConfiguration(int32_t requestId,
                                                         std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                                         int64_t applyTime, const std::string& text,
                                                         bool noScheduled) {
    if (CServerState::Instance().IsActive()) {
        btl::LogErr(
            "Received a scheduled configuration from FTOL partner server while we are active "
            "partner. Message id[%u].",
            static_cast<uint32_t>(requestId));
        return;
    }
    auto item = std::make_unique<CWorkItemFtolReplaceEditableConfiguration>();
    item->messageId = static_cast<uint32_t>(requestId);
    item->xact = std::move(xact);
    item->applyTime = applyTime;
    item->text = text;
    item->noScheduled = noScheduled ? 1 : 0;
    PostToEditable(std::move(item));
}

void CConfigServerFtolSinkImpl::OnFtolRequestServerInfo(const std::string& identity) {
    btl::LogInfo("Receive Msg: FtolRequestServerInfo");
    auto item = std::make_unique<CWorkItemFtolRequestServerInfo>();
    item->text = identity;
    PostToActive(std::move(item));
}

void CConfigServerFtolSinkImpl::OnFtolServerInfo(const std::string& identity) {
    btl::LogInfo("Receive Msg: FtolSendServerInfo");
    auto item = std::make_unique<CWorkItemFtolServerInfo>();
    item->text = identity;
    PostToActive(std::move(item));
}

void CConfigServerFtolSinkImpl::OnFtolAckServerInfo() {
    btl::LogInfo("Receive Msg: FtolAckServerInfo");
    PostToActive(std::make_unique<CWorkItemFtolACKServerInfo>());
}

CConfigFtolConnection::CConfigFtolConnection(btl::IBTLIpcIO* io)
    : TClientConnection(io, static_cast<nvlcfg::IConfigServerFtolSink*>(this)) {}

CConfigFtolConnection::~CConfigFtolConnection() {
    CServerState::Instance().ClearPartnerConnection(this);
}

void CConfigFtolConnection::OnRequestActiveConfig() {
    CConfigServerFtolSinkImpl(this).OnRequestActiveConfig();
}
void CConfigFtolConnection::OnActiveConfiguration(int32_t requestId,
                                                  std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                                  const std::string& text) {
    CConfigServerFtolSinkImpl(this).OnActiveConfiguration(requestId, xact, text);
}
void CConfigFtolConnection::OnAckActiveConfiguration(int32_t requestId) {
    CConfigServerFtolSinkImpl(this).OnAckActiveConfiguration(requestId);
}
void CConfigFtolConnection::OnNakActiveConfiguration(int32_t requestId, const std::string& reason) {
    CConfigServerFtolSinkImpl(this).OnNakActiveConfiguration(requestId, reason);
}
void CConfigFtolConnection::OnScheduledConfiguration(int32_t requestId,
                                                     std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                                     int64_t applyTime, const std::string& text,
                                                     bool noScheduled) {
    CConfigServerFtolSinkImpl(this).OnScheduledConfiguration(requestId, xact, applyTime, text,
                                                             noScheduled);
}
void CConfigFtolConnection::OnFtolRequestServerInfo(const std::string& identity) {
    CConfigServerFtolSinkImpl(this).OnFtolRequestServerInfo(identity);
}
void CConfigFtolConnection::OnFtolServerInfo(const std::string& identity) {
    CConfigServerFtolSinkImpl(this).OnFtolServerInfo(identity);
}
void CConfigFtolConnection::OnFtolAckServerInfo() {
    CConfigServerFtolSinkImpl(this).OnFtolAckServerInfo();
}

CConfigFtolConnections::CConfigFtolConnections(std::string partnerHost)
    : CMessageServerBase("CConfigFtolConnections"), partnerHost_(std::move(partnerHost)) {}

CConfigFtolConnections::~CConfigFtolConnections() {
    StopAndRelease();
}

std::unique_ptr<nvlcfg::IClientConnection> CConfigFtolConnections::CreateConnection(
    btl::IBTLIpcIO* io) {
    // Only the configured partner may replace this server's configuration.
    if (!nvlcfg::CConfigServerFtolCodec::AcceptFromPartner(*io, partnerHost_)) return nullptr;
    auto connection = std::make_unique<CConfigFtolConnection>(io);
    CConfigServerFtolSinkImpl::AnnounceConnection(*connection);
    CServerState::Instance().SetPartnerConnection(connection.get());
    return connection;
}

void CConfigFtolConnections::OnConnectionClosed(nvlcfg::IClientConnection& connection) {
    CServerState::Instance().ClearPartnerConnection(
        static_cast<CConfigFtolConnection*>(&connection));
}
