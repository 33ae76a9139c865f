#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLLogging.h"
#include "http/HTTPRequestLogger.h"
#include "http/HTTPServerSockets.h"

namespace btl {

void BTLHTTPServer::CServerSocket::OnIpcAccept(IBTLIpcIO* io) {
    auto* socket = new CRequestSocket(m_pServer);
    m_pServer->m_requestSockets.push_back(socket);
    socket->Attach(io);
}

BTLHTTPServer::CRequestSocket::~CRequestSocket() {
    if (m_pIO && m_bRegistered) m_pServer->m_pEventManager->UnregisterObject(m_pIO.get());
    m_pDriver.reset();
    m_pIO.reset();
}

void BTLHTTPServer::CRequestSocket::Attach(IBTLIpcIO* io) {
    m_pIO.reset(io);
    m_pDriver = std::make_unique<BTLIpcStrmDriver>(io, BTLIpcStrmWriteMode::eWriteImmediate, this);
    io->ReadRemoteName(m_remoteAddress);
    m_bRegistered = m_pServer->m_pEventManager->RegisterObject(io, io);
    if (!m_bRegistered) {
        LogErr(
            "Failed to register HTTP client connection from %s with the event manager, "
            "closing it",
            m_remoteAddress.c_str());
        io->Close();
    }
}

void BTLHTTPServer::CRequestSocket::CloseConnection() {
    m_bClosePending = false;
    if (m_pIO) m_pIO->Close();
}

void BTLHTTPServer::CRequestSocket::CloseWhenSent(bool linger) {
    m_bClosePending = true;
    if (!linger) FinishPendingClose();
}

bool BTLHTTPServer::CRequestSocket::FinishPendingClose() {
    if (!m_bClosePending || !IsConnected() || !m_pDriver->Flush()) return false;
    CloseConnection();
    return true;
}

bool BTLHTTPServer::CRequestSocket::IsConnected() {
    return m_pIO && m_pIO->IsOpen();
}

const std::string& BTLHTTPServer::CRequestSocket::ReadRemoteAddress() {
    if (m_pIO) m_pIO->ReadRemoteName(m_remoteAddress);
    return m_remoteAddress;
}

void BTLHTTPServer::CRequestSocket::TakeRequest(std::unique_ptr<BTLHTTPRequest> request) {
    m_pRequest = std::move(request);
    m_nBytesWritten = 0;
}

void BTLHTTPServer::CRequestSocket::DropRequest() {
    m_pRequest.reset();
    m_nBytesWritten = 0;
}

bool BTLHTTPServer::CRequestSocket::Write(const unsigned char* data, size_t size) {
    if (!IsConnected()) return false;
    if (size == 0) return true;
    m_pDriver->WriteStrm(data, size);
    m_nBytesWritten += size;
    return true;
}

void BTLHTTPServer::CRequestSocket::OnIpcDriverReadStrm(BTLIpcStrmDriver*,
                                                        const unsigned char* data, size_t count) {
    OnData(reinterpret_cast<const char*>(data), count);
}

void BTLHTTPServer::CRequestSocket::OnData(const char* data, size_t size) {
    // While a response is streamed, or a close is on its way, what the client sends is not
    // read as a request.
    if (m_bStreaming || m_bClosePending) return;
    m_reader.Feed(data, size);
    switch (m_reader.GetState()) {
        case http::HTTPRequestReader::Refused:
            m_pServer->RefuseRequest(this);
            break;
        case http::HTTPRequestReader::Complete:
            // A streamed response is finished by EndResponse, which also decides what follows.
            if (m_pServer->ProcessHTTPRequest(this)) return;
            NextRequestOrClose(false);
            break;
        default:
            break;
    }
}

void BTLHTTPServer::CRequestSocket::NextRequestOrClose(bool close) {
    if (close || !m_reader.IsKeepAlive()) {
        CloseWhenSent();
        return;
    }
    m_reader.Reset();
    m_nBytesWritten = 0;
}

void BTLHTTPServer::CRequestSocket::EndResponse(bool closeConnection, bool unauthorized) {
    if (!m_bStreaming) return;
    if (CRequestLogger* logger = m_pServer->GetLogger()) {
        logger->Log(m_remoteAddress, m_pRequest ? m_pRequest->GetBasicAuth() : std::string(),
                    m_reader.GetTarget(), unauthorized ? 401 : 200, m_nBytesWritten);
    }
    DropRequest();
    m_bStreaming = false;
    NextRequestOrClose(closeConnection);
}

}  // namespace btl
