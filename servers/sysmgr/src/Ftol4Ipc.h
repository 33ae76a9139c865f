#pragma once

// The fault-tolerance partner link: one TCP connection between the System Managers of a pair.
// The primary connects to the partner; the secondary listens and accepts only the partner's
// address. Each end sends its version first; a wrong version or an unknown message drops the
// link (the primary then reconnects).
//
// Threads: everything on the fault-tolerance task's pool thread (its event manager).

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "Ftol4Msgs.h"

class IFtol4IpcSink {
public:
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnPing(const CFtol4PingMsg& message) = 0;
    virtual void OnIdentity(const CFtol4IdentityMsg& message) = 0;
    virtual void OnControl(const CFtol4ControlMsg& message) = 0;

protected:
    ~IFtol4IpcSink() = default;
};

struct SFtol4LinkSettings {
    bool isPrimary = true;
    std::string partner;
    std::string port;
    std::string network;
};

class CFtol4Ipc : public btl::IBTLIpcAcceptorSink,
                  public btl::IBTLIpcConnectorSink,
                  public btl::IBTLIpcMsgDriverExSink {
public:
    // `eventManager` and `sink` are not owned and outlive the link.
    CFtol4Ipc(btl::BTLEventManager* eventManager, IFtol4IpcSink* sink, SFtol4LinkSettings settings);
    ~CFtol4Ipc() override;
    CFtol4Ipc(const CFtol4Ipc&) = delete;
    CFtol4Ipc& operator=(const CFtol4Ipc&) = delete;

    // Once a second: a connection (primary) or listening (secondary) attempt when one is due.
    void Open();
    void Close();
    bool IsConnected() const { return m_driver != nullptr && m_io != nullptr; }
    // Sent only while connected.
    void Send(const btl::IBTLIpcMsg& message);

    void OnIpcAccept(btl::IBTLIpcIO* io) override;
    void OnIpcConnectSuccess(const btl::BTLIpcAddress& address, btl::IBTLIpcIO* io) override;
    void OnIpcConnectFailure(const btl::BTLIpcAddress& address) override;
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    void OpenConnector();
    void OpenAcceptor();
    void NewConnection(btl::IBTLIpcIO* io);
    void DropConnection();
    bool IsPartnerAddress(const std::string& address) const;

    btl::BTLEventManager* m_eventManager;
    IFtol4IpcSink* m_sink;
    SFtol4LinkSettings m_settings;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    btl::IBTLIpcConnector* m_connector = nullptr;  // owned during an attempt
    btl::IBTLIpcIO* m_io = nullptr;                // owned while connected
    std::time_t m_nextAttempt;
    std::time_t m_lastAttempt;
    uint32_t m_listenFailures = 0;
};
