#include "Brantel/BTLInitiatingSocket.h"

#include "Brantel/BTLConnectionSupport.h"
#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLLogging.h"

namespace btl {

CInitiatingSocket::CInitiatingSocket(ISink* sink, BTLEventManager* eventManager,
                                     const BTLIpcAddress& address, bool connectNow)
    : m_pSink(sink), m_pEventManager(eventManager), m_address(address) {
    if (connectNow) OnTimer();
}

CInitiatingSocket::~CInitiatingSocket() {
    UnregisterLinkObject(m_pEventManager, m_pChannel);
    UnregisterLinkObject(m_pEventManager, m_pConnector);
    delete m_pStrmDriver;
    delete m_pChannel;
    delete m_pConnector;
}

void CInitiatingSocket::OnTimer() {
    if (m_eState != eIdle) return;
    Cleanup();
    m_pConnector = BTLIpcFactory::CreateConnector(m_address, false);
    if (m_pConnector == nullptr) {
        m_pSink->OnConnectorCreateFailed(m_address, this);
        LogErr("Failed to create connector for address [%s]", m_address.ToString().c_str());
        m_eState = eStopped;
        return;
    }
    m_bOutcomeKnown = false;
    if (!m_pConnector->Connect(m_address, this)) {
        ReportConnectFailed();
        return;
    }
    if (m_bOutcomeKnown) return;  // completed (or failed) inside Connect
    if (!m_pEventManager->RegisterObject(m_pConnector, m_pConnector)) {
        // Unwatched, the attempt would never end: report it as failed.
        LogErr("Failed to watch the connection attempt to [%s] (at most %zu objects)",
               m_address.ToString().c_str(), BTLEventManager::kMaxObjects);
        ReportConnectFailed();
        return;
    }
    m_eState = eConnecting;
}

bool CInitiatingSocket::Write(const unsigned char* data, size_t count) {
    if (m_eState != eConnected || m_pStrmDriver == nullptr) return false;
    return m_pStrmDriver->WriteStrm(data, count);
}

void CInitiatingSocket::Close() {
    Cleanup();
    m_eState = eStopped;
}

void CInitiatingSocket::Reconnect(bool now) {
    if (m_eState != eStopped) return;
    m_eState = eIdle;
    if (now) OnTimer();
}

void CInitiatingSocket::Cleanup() {
    // The owner may close from inside a callback that runs through the channel, its driver or
    // the connector: they are closed now and deleted once the loop turn is over.
    if (m_pChannel != nullptr) {
        m_pEventManager->UnregisterObject(m_pChannel);
        m_pChannel->Close();
        DisposeLinkObject(m_pEventManager, m_pChannel);
    }
    if (m_pConnector != nullptr) {
        m_pEventManager->UnregisterObject(m_pConnector);
        DisposeLinkObject(m_pEventManager, m_pConnector);
    }
}

void CInitiatingSocket::ReportConnectFailed() {
    bool retry = false;
    m_pSink->OnSocketConnectFailed(m_address, this, retry);
    m_eState = retry ? eIdle : eStopped;
}

void CInitiatingSocket::OnIpcConnectSuccess(const BTLIpcAddress& address, IBTLIpcIO* io) {
    m_bOutcomeKnown = true;
    if (m_pChannel != nullptr && m_pChannel != io) {
        m_pEventManager->UnregisterObject(m_pChannel);
        m_pChannel->Close();
        DisposeLinkObject(m_pEventManager, m_pChannel);
    }
    m_pChannel = io;
    if (!m_pEventManager->RegisterObject(m_pChannel, m_pChannel)) {
        LogErr("Failed to watch the connection to [%s] (at most %zu objects)",
               m_address.ToString().c_str(), BTLEventManager::kMaxObjects);
        DisposeLinkObject(m_pEventManager, m_pChannel);
        ReportConnectFailed();
        return;
    }
    // The driver of an earlier connection may still be on the stack of a closing callback.
    DisposeLinkObject(m_pEventManager, m_pStrmDriver);
    m_pStrmDriver = new BTLIpcStrmDriver(m_pChannel, BTLIpcStrmWriteMode::eWriteImmediate, this);
    m_eState = eConnected;
    m_pSink->OnSocketConnected(m_address, this);
}

void CInitiatingSocket::OnIpcConnectFailure(const BTLIpcAddress& address) {
    m_bOutcomeKnown = true;
    // The failed connector stays held until the next Cleanup.
    ReportConnectFailed();
}

void CInitiatingSocket::OnIpcDriverReadStrm(BTLIpcStrmDriver* driver, const unsigned char* data,
                                            size_t count) {
    // After Close (possibly from inside an earlier read), nothing more reaches the owner.
    if (driver != m_pStrmDriver || m_eState != eConnected) return;
    m_pSink->OnSocketRead(this, data, count);
}

void CInitiatingSocket::OnIpcDriverClose(BTLIpcStrmDriver* driver) {
    // A channel the owner closed reports its end too: that loss was the owner's own doing.
    if (driver != m_pStrmDriver || m_eState != eConnected) return;
    bool reconnect = false;
    m_pSink->OnSocketClosed(m_address, this, reconnect);
    m_eState = reconnect ? eIdle : eStopped;
}

}  // namespace btl
