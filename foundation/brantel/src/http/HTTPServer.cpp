#include "Brantel/BTLHTTPServer.h"

#include <algorithm>
#include <ctime>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLLogging.h"
#include "http/HTTPDate.h"
#include "http/HTTPParams.h"
#include "http/HTTPRequestLogger.h"
#include "http/HTTPResponseHead.h"
#include "http/HTTPServerSockets.h"

namespace btl {

namespace {

// First tick one second from now (relative, in 100-nanosecond units), then every second.
constexpr int64_t kFirstTickDue = -10000000;
constexpr int32_t kTickPeriodMs = 1000;

std::string DateNow() {
    return http::FormatHTTPDate(static_cast<int64_t>(std::time(nullptr)));
}

}  // namespace

BTLHTTPServer::BTLHTTPServer(BTLEventManager* eventManager, const std::string& serverName)
    : m_serverName(serverName), m_pEventManager(eventManager), m_timer(false, nullptr) {
    m_timer.Set(kFirstTickDue, kTickPeriodMs, true);
    if (!m_pEventManager->RegisterObject(&m_timer, this)) {
        LogErr("Failed to register the HTTP server's housekeeping timer with the event manager");
    }
}

BTLHTTPServer::~BTLHTTPServer() {
    if (!m_bDestroyed) Destroy();
    m_pLogger.reset();
}

bool BTLHTTPServer::Listen(const std::string& port) {
    return Listen(BTLIpcAddress(BTLIpcAddress::eProtocolTcp, "", port));
}

bool BTLHTTPServer::Listen(const BTLIpcAddress& address) {
    DestroyAcceptor();
    m_pServerSocket = std::make_unique<CServerSocket>(this);
    if (!m_pEventManager->RegisterObject(m_pServerSocket.get(), m_pServerSocket.get())) {
        LogErr(
            "Failed to register the HTTP server's listening socket for %s with the event "
            "manager",
            address.ToString().c_str());
        m_pServerSocket.reset();
        return false;
    }
    return m_pServerSocket->Listen(address, m_pServerSocket.get());
}

uint16_t BTLHTTPServer::GetListeningPort() const {
    return m_pServerSocket ? m_pServerSocket->GetBoundPort() : 0;
}

void BTLHTTPServer::DestroyAcceptor() {
    if (!m_pServerSocket) return;
    m_pServerSocket->Close();
    m_pEventManager->UnregisterObject(m_pServerSocket.get());
    m_pServerSocket.reset();
}

void BTLHTTPServer::Close() {
    DestroyAcceptor();
    for (CRequestSocket* socket : m_requestSockets) socket->CloseConnection();
}

void BTLHTTPServer::Destroy() {
    m_bDestroyed = true;
    m_pEventManager->UnregisterObject(&m_timer);
    DestroyAcceptor();
    std::vector<CRequestSocket*> sockets;
    sockets.swap(m_requestSockets);
    for (CRequestSocket* socket : sockets) delete socket;
}

void BTLHTTPServer::EnableLogging(const std::string& path, size_t maxSizeMB) {
    m_pLogger.reset();
    auto logger = std::make_unique<CRequestLogger>(path, maxSizeMB);
    if (logger->Open()) m_pLogger = std::move(logger);
}

void BTLHTTPServer::HandleClientDisconnect(CRequestSocket* socket) {
    LogDbg("Client Disconnected");
    m_requestSockets.erase(std::remove(m_requestSockets.begin(), m_requestSockets.end(), socket),
                           m_requestSockets.end());
    delete socket;
}

bool BTLHTTPServer::OnObjectSignalled(const IBTLKernelObject* object) {
    // Copied first: removing sockets changes the list.
    const std::vector<CRequestSocket*> sockets = m_requestSockets;
    for (CRequestSocket* socket : sockets) {
        socket->FinishPendingClose();
        if (!socket->IsStreaming() && !socket->IsConnected()) HandleClientDisconnect(socket);
    }
    return true;
}

bool BTLHTTPServer::ProcessHTTPRequest(CRequestSocket* socket) {
    const http::HTTPRequestReader& reader = socket->GetReader();
    const std::string& remoteAddress = socket->ReadRemoteAddress();
    const std::string& target = reader.GetTarget();
    const std::string& body = reader.GetBody();
    const size_t query = target.find('?');
    const std::string url = body.empty() ? target.substr(0, query) : target;

    auto owned = std::make_unique<BTLHTTPRequest>(
        url, reader.HasIfModifiedSince(), reader.GetIfModifiedSince(), reader.GetCredentials(),
        reader.GetCookie(), reader.GetUserAgent(), remoteAddress, reader.GetReferer());
    owned->SetHost(reader.GetHost());
    BTLHTTPRequest& request = *owned;
    socket->TakeRequest(std::move(owned));

    BTLHTTPResponse response;
    // A request with a body takes its parameters from the body only.
    const std::string params =
        !body.empty() ? body
                      : (query == std::string::npos ? std::string() : target.substr(query + 1));
    if (!params.empty()) http::DecodePostedParams(request, params);

    const EStreamingResponse streaming = OnInitialClientRequest(request, response, socket);
    if (streaming == eNoStreaming) {
        ProcessDirect(socket, response);
        socket->DropRequest();
        return false;
    }
    ProcessStreaming(socket, response, streaming);
    return true;
}

void BTLHTTPServer::ProcessDirect(CRequestSocket* socket, BTLHTTPResponse& response) {
    const BTLHTTPRequest& request = *socket->GetRequest();
    const EHTTPResult result = OnClientRequest(request, response);
    WriteResponse(socket, result, response);
    if (m_pLogger) {
        m_pLogger->Log(request.GetRemoteAddress(), request.GetBasicAuth(),
                       socket->GetReader().GetTarget(), http::StatusOfResult(result),
                       socket->GetBytesWritten());
    }
}

void BTLHTTPServer::ProcessStreaming(CRequestSocket* socket, BTLHTTPResponse& response,
                                     EStreamingResponse streaming) {
    socket->SetStreaming();
    if (streaming != eStreamingStart) return;
    WriteResponse(socket, eOKStreaming, response);
    OnClientRequestStreaming(*socket->GetRequest(), response, socket);
}

void BTLHTTPServer::RefuseRequest(CRequestSocket* socket) {
    const http::HTTPRequestReader& reader = socket->GetReader();
    const int status = reader.GetRefusalStatus();
    const std::string& remoteAddress = socket->ReadRemoteAddress();
    if (status == http::kStatusBadRequest) {
        LogWarn("Refused HTTP request from %s with status %d: it cannot be read",
                remoteAddress.c_str(), status);
    } else {
        LogWarn("Refused HTTP request from %s with status %d: it exceeds the size limits",
                remoteAddress.c_str(), status);
    }
    socket->DropRequest();
    socket->Write(http::ComposeRefusalHead(status, reader.GetVersion(), m_serverName, DateNow()));
    if (m_pLogger) {
        const BTLHTTPRequest decoded("", false, 0, reader.GetCredentials(), "", "", "", "");
        m_pLogger->Log(remoteAddress, decoded.GetBasicAuth(), reader.GetTarget(), status,
                       socket->GetBytesWritten());
    }
    socket->CloseWhenSent(true);
}

void BTLHTTPServer::WriteResponse(IBTLHTTPServerResponseStream* stream, EHTTPResult result,
                                  BTLHTTPResponse& response) {
    std::string head;
    bool withBody = false;
    if (!http::ComposeResponseHead(result, stream->GetHTTPVersion(), m_serverName, DateNow(),
                                   response, head, withBody)) {
        return;
    }
    stream->Write(head);
    if (withBody && response.GetDataSize() > 0) {
        stream->Write(response.GetDataPtr(), response.GetDataSize());
    }
}

}  // namespace btl
