#include "Ftol4Ipc.h"

#include <Brantel/BTLDeferDelete.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLLogging.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <utility>

CFtol4Ipc::CFtol4Ipc(btl::BTLEventManager* eventManager, IFtol4IpcSink* sink,
                     SFtol4LinkSettings settings)
    : m_eventManager(eventManager),
      m_sink(sink),
      m_settings(std::move(settings)),
      m_nextAttempt(std::time(nullptr)),
      m_lastAttempt(m_nextAttempt) {}

CFtol4Ipc::~CFtol4Ipc() {
    Close();
}

void CFtol4Ipc::Close() {
    if (m_connector != nullptr) {
        m_eventManager->UnregisterObject(m_connector);
        delete m_connector;
        m_connector = nullptr;
    }
    if (m_acceptor) {
        m_acceptor->Close();
        m_eventManager->UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }
    if (m_io != nullptr) {
        m_eventManager->UnregisterObject(m_io);
        m_io->Close();
        m_driver.reset();
        delete m_io;
        m_io = nullptr;
    }
    m_driver.reset();
}

void CFtol4Ipc::Open() {
    if (m_settings.isPrimary) {
        OpenConnector();
    } else {
        OpenAcceptor();
    }
}

void CFtol4Ipc::OpenConnector() {
    const std::time_t now = std::time(nullptr);
    if (m_io != nullptr || m_connector != nullptr || now < m_nextAttempt) return;
    const btl::BTLIpcAddress address(btl::BTLIpcAddress::eProtocolTcp, m_settings.partner,
                                     m_settings.port);
    m_connector = btl::BTLIpcFactory::CreateConnector(address, false);
    if (m_connector != nullptr) {
        m_eventManager->RegisterObject(m_connector, m_connector);
        if (!m_connector->Connect(address, this)) {
            m_eventManager->UnregisterObject(m_connector);
            delete m_connector;
            m_connector = nullptr;
            m_nextAttempt = now + 5;
        }
    } else {
        m_nextAttempt = now + 5;
    }
    m_lastAttempt = now;
}

void CFtol4Ipc::OpenAcceptor() {
    const std::time_t now = std::time(nullptr);
    if (m_acceptor || now < m_nextAttempt) return;
    // An empty host listens on every local address.
    const btl::BTLIpcAddress address(btl::BTLIpcAddress::eProtocolTcp, m_settings.network,
                                     m_settings.port);
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
        btl::BTLIpcFactory::CreateAcceptor(btl::BTLIpcAddress::eProtocolTcp, false));
    if (acceptor && acceptor->Listen(address, this)) {
        m_eventManager->RegisterObject(acceptor.get(), acceptor.get());
        m_acceptor = std::move(acceptor);
        m_listenFailures = 0;
    } else {
        if (++m_listenFailures >= 10) {
            btl::LogErr(
                "Failed to open fault tolerance control connection. Will retry shortly. If this "
                "message persists. Please check if port [%s] is being used by another "
                "application and change configuration.",
                m_settings.port.c_str());
            m_nextAttempt = now + 10;
            m_listenFailures = 0;
        } else {
            btl::LogWarn("Failed to open fault tolerance control connection. Will retry shortly.");
            m_nextAttempt = now + 5;
        }
    }
    m_lastAttempt = now;
}

bool CFtol4Ipc::IsPartnerAddress(const std::string& address) const {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (m_settings.partner.empty() ||
        getaddrinfo(m_settings.partner.c_str(), nullptr, &hints, &found) != 0)
        return false;
    bool match = false;
    for (addrinfo* entry = found; entry != nullptr && !match; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr)
            match = address == text;
    }
    freeaddrinfo(found);
    return match;
}

void CFtol4Ipc::OnIpcAccept(btl::IBTLIpcIO* io) {
    std::string peer;
    if (!io->ReadRemoteName(peer) || !IsPartnerAddress(peer)) {
        btl::LogErr(
            "Refused fault tolerance connection from [%s]: it is not the fault tolerant partner "
            "[%s].",
            peer.c_str(), m_settings.partner.c_str());
        io->Close();
        delete io;
        return;
    }
    NewConnection(io);
}

void CFtol4Ipc::OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* io) {
    // The connector unregisters itself after this call; it is deleted after the callback.
    m_eventManager->DeferDelete(new btl::TDeferDelete<btl::IBTLIpcConnector>(m_connector));
    m_connector = nullptr;
    NewConnection(io);
}

void CFtol4Ipc::OnIpcConnectFailure(const btl::BTLIpcAddress&) {
    m_eventManager->DeferDelete(new btl::TDeferDelete<btl::IBTLIpcConnector>(m_connector));
    m_connector = nullptr;
    const std::time_t now = std::time(nullptr);
    m_nextAttempt = now - m_lastAttempt <= 3 ? now + 3 : now;
}

void CFtol4Ipc::NewConnection(btl::IBTLIpcIO* io) {
    if (m_io != nullptr) {
        m_eventManager->UnregisterObject(m_io);
        m_io->Close();
        btl::BTLIpcMsgDriverEx* oldDriver = m_driver.release();
        m_eventManager->DeferDelete(new btl::TDeferDelete<btl::BTLIpcMsgDriverEx>(oldDriver));
        m_eventManager->DeferDelete(new btl::TDeferDelete<btl::IBTLIpcIO>(m_io));
    }
    m_io = io;
    m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 1);
    m_eventManager->RegisterObject(io, io);
    Send(CFtol4VersionMsg());
    m_sink->OnConnected();
}

void CFtol4Ipc::Send(const btl::IBTLIpcMsg& message) {
    if (m_io == nullptr || !m_driver || m_driver->IsIpcIOClosed()) return;
    m_driver->WriteMsg(message);
}

void CFtol4Ipc::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId, uint32_t) {
    switch (msgId) {
        case CFtol4VersionMsg::c_id: {
            CFtol4VersionMsg message;
            driver->ReadMsg(&message);
            if (message.version != c_ftol4Version) {
                btl::LogErr(
                    "Fault tolerant partner is not the same version as this server. Please check "
                    "installation.");
                // Thrown out of the read: the driver drops the link, and it is tried again.
                throw btl::BTLBufferUnderrunException();
            }
            break;
        }
        case CFtol4PingMsg::c_id: {
            CFtol4PingMsg message;
            driver->ReadMsg(&message);
            m_sink->OnPing(message);
            break;
        }
        case CFtol4ControlMsg::c_id: {
            CFtol4ControlMsg message;
            driver->ReadMsg(&message);
            m_sink->OnControl(message);
            break;
        }
        case CFtol4IdentityMsg::c_id: {
            CFtol4IdentityMsg message;
            driver->ReadMsg(&message);
            m_sink->OnIdentity(message);
            break;
        }
        default:
            btl::LogErr(
                "Unexpected Fault Tolerance message id %d. Please contact technical support.",
                static_cast<int>(msgId));
            throw btl::BTLBufferUnderrunException();
    }
}

void CFtol4Ipc::OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) {
    if (driver != m_driver.get() || m_io == nullptr) return;
    DropConnection();
    m_sink->OnDisconnected();
}

void CFtol4Ipc::DropConnection() {
    m_eventManager->UnregisterObject(m_io);
    btl::BTLIpcMsgDriverEx* driver = m_driver.release();
    m_eventManager->DeferDelete(new btl::TDeferDelete<btl::BTLIpcMsgDriverEx>(driver));
    m_eventManager->DeferDelete(new btl::TDeferDelete<btl::IBTLIpcIO>(m_io));
    m_io = nullptr;
}
