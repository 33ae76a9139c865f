#pragma once

// The client connector: keeps one outgoing link of a program to another process up by itself.
//
// The owner creates one TClientConnector<E> per link (connection name, address, its event
// manager, the argument for the endpoint class E, an optional sink, the retry period) and then
// only calls Connect(false) from its periodic timer. Whenever the link is down and the retry
// period has passed since the last attempt began, Connect starts a new attempt; every
// established connection gets a fresh endpoint of class E, which is handed the open channel and
// gets the owner's timer ticks while the link is up. The owner reaches the live endpoint through
// Endpoint(), which throws CClientConnectorDisconnectedException while the link is down.
//
// What E must offer:
//  - a copyable type E::InitParams and a constructor taking one;
//  - Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel): called once, right after
//    construction, with the open, registered channel; the endpoint puts its driver on the
//    channel (which makes the driver the channel's sink) and keeps the owner. It does not own
//    the channel;
//  - TimerTick_(): called on every Connect while the link is up;
//  - when its channel closes, one call of owner->OnEndpointClosed(), never after destruction;
//  - a destructor the connector can call through E* (virtual where E is polymorphic).
//
// Ownership: the connector owns its transport connector, channel and endpoint. An endpoint is
// kept after its link closes (Endpoint() already throws) and replaced by the next attempt.
// Objects replaced while an event manager is given are deleted at the end of the loop turn, so
// that an endpoint or sink may call ForceReconnect from inside its own callbacks.
//
// Threads: no lock. Construction, Connect, ForceReconnect, Endpoint, destruction and every
// callback run on the thread of the event manager (without one: the thread that owns the
// window-message channels and calls Connect).
//
// Time: the retry period is measured with the tick of the clock given at construction (the
// system clock by default; not owned, it must outlive the connector); tests give a clock they
// drive by hand.
//
// The templates live in the global namespace and are compiled into each program that uses them.

#include <cstdint>
#include <exception>
#include <string>

#include "Brantel/BTLConnectionSupport.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLClock.h"
#include "Brantel/BTLTick.h"

// Thrown when an endpoint (or the codec of an endpoint) is asked for while its link is down.
// Text: "Client Connector Disconnected", then ": " and the detail when one is given.
class CClientConnectorDisconnectedException : public std::exception {
public:
    explicit CClientConnectorDisconnectedException(const char* detail = nullptr)
        : m_text(btl::TextWithDetail("Client Connector Disconnected", detail)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// The owner of a client endpoint: told once when the endpoint's channel has closed or failed.
class IEndpointOwner {
public:
    virtual void OnEndpointClosed() = 0;

protected:
    ~IEndpointOwner() = default;
};

template <class E>
class TClientConnector : public btl::IBTLIpcConnectorSink, public IEndpointOwner {
public:
    enum EState : uint32_t {
        eIdle = 0,        // no attempt under way; Connect starts one when it is due
        eConnecting = 1,  // an attempt is under way
        eConnected = 2,   // the link is up and the endpoint serves it
        eFailed = 3,      // no connector exists for the protocol; only ForceReconnect leaves it
    };

    // The owner's interface; one per endpoint class. An owner of several links tells them apart
    // by comparing the connector with its own members.
    class Sink {
    public:
        // true when the link has come up (after the endpoint was initialised); false when a
        // link that was up is gone.
        virtual void OnConnectionStatus(TClientConnector& connector, bool connected) = 0;
        // An attempt failed while the link was down.
        virtual void OnConnectFailure(TClientConnector& connector) {}

    protected:
        ~Sink() = default;
    };

    // Stores the arguments and makes the first attempt at once (unless the tick count is itself
    // no greater than the retry period). `sink` and `eventManager` may be null; without an event
    // manager only the window-message transports (TCP) can be reached.
    TClientConnector(const char* name, btl::BTLEventManager* eventManager,
                     const btl::BTLIpcAddress& address, typename E::InitParams params, Sink* sink,
                     unsigned int retryPeriodMs, const btl::IClock& clock = btl::SystemClock())
        : m_pClock(&clock),
          m_address(address),
          m_params(params),
          m_pSink(sink),
          m_pEventManager(eventManager),
          m_name(name != nullptr ? name : ""),
          m_nRetryPeriod(retryPeriodMs) {
        Connect(false);
    }

    // Unregisters the transport connector and the channel, then destroys the endpoint, the
    // channel and the transport connector.
    virtual ~TClientConnector() {
        btl::UnregisterLinkObject(m_pEventManager, m_pConnector);
        btl::UnregisterLinkObject(m_pEventManager, m_pChannel);
        delete m_pEndpoint;
        delete m_pChannel;
        delete m_pConnector;
    }

    TClientConnector(const TClientConnector&) = delete;
    TClientConnector& operator=(const TClientConnector&) = delete;

    // One step of the connection cycle, from the owner's periodic timer (force false) or from
    // ForceReconnect (force true): starts an attempt when the link is down and one is due; while
    // the link is up, ticks the endpoint.
    void Connect(bool force) {
        if (m_eState == eIdle &&
            (force || btl::TickDiff(m_pClock->GetTickCount(), m_nLastAttempt) > m_nRetryPeriod)) {
            if (!StartAttempt()) return;
        }
        if (m_eState == eConnected && m_pEndpoint != nullptr) m_pEndpoint->TimerTick_();
    }

    // Drops the present link or attempt and starts a new attempt at once; nothing in eIdle.
    virtual void ForceReconnect() {
        if (m_eState == eIdle) return;
        const EState previous = m_eState;
        m_eState = eIdle;
        if (previous == eConnected) {
            btl::LogInfo("Forcing reconnection of [%s].", m_name.c_str());
            if (m_pSink != nullptr) m_pSink->OnConnectionStatus(*this, false);
        }
        Connect(true);
    }

    // The live endpoint; throws CClientConnectorDisconnectedException while the link is down.
    E* Endpoint() {
        if (!IsConnected()) {
            std::string detail;
            btl::FormatString(detail, "Endpoint [%s] not available", m_name.c_str());
            throw CClientConnectorDisconnectedException(detail.c_str());
        }
        return m_pEndpoint;
    }

    bool IsConnected() const { return m_pEndpoint != nullptr && m_eState == eConnected; }
    EState GetState() const { return m_eState; }
    const std::string& GetName() const { return m_name; }
    const btl::BTLIpcAddress& GetAddress() const { return m_address; }

    void OnIpcConnectSuccess(const btl::BTLIpcAddress& address, btl::IBTLIpcIO* io) override {
        if (m_pChannel != io) {
            btl::UnregisterLinkObject(m_pEventManager, m_pChannel);
            btl::DisposeLinkObject(m_pEventManager, m_pChannel);
        }
        m_pChannel = io;
        if (m_pEventManager != nullptr &&
            !btl::RegisterLinkObject(*m_pEventManager, m_pChannel, m_name)) {
            // A channel nobody watches would look up but never carry anything.
            btl::DisposeLinkObject(m_pEventManager, m_pChannel);
            m_eState = eIdle;
            ReportConnectFailure();
            return;
        }
        btl::LogInfo("Opened connection [%s] to [%s] successfully", m_name.c_str(),
                     address.ToString().c_str());
        E* endpoint = new E(m_params);
        btl::DisposeLinkObject(m_pEventManager, m_pEndpoint);
        m_pEndpoint = endpoint;
        m_eState = eConnected;
        m_pEndpoint->Init_(this, m_pChannel);
        if (m_pSink != nullptr) m_pSink->OnConnectionStatus(*this, true);
    }

    void OnIpcConnectFailure(const btl::BTLIpcAddress& address) override {
        const EState previous = m_eState;
        m_eState = eIdle;
        btl::LogWarn("Failed to open connection [%s] to [%s]", m_name.c_str(),
                     address.ToString().c_str());
        if (m_pSink == nullptr) return;
        if (previous == eConnected) {
            m_pSink->OnConnectionStatus(*this, false);
        } else {
            m_pSink->OnConnectFailure(*this);
        }
    }

    // The endpoint's link closed. The endpoint, channel and connector stay until the next
    // attempt: this call comes from inside the endpoint's own close handling.
    void OnEndpointClosed() override {
        const EState previous = m_eState;
        m_eState = eIdle;
        btl::LogWarn(
            "Connection [%s] has been closed.  Reconnection attempts will be made "
            "regularly.",
            m_name.c_str());
        if (previous == eConnected && m_pSink != nullptr) {
            m_pSink->OnConnectionStatus(*this, false);
        }
    }

private:
    // Replaces what the last attempt left with a new transport connector and starts it. false
    // when no connector exists for the protocol (the connector is then eFailed).
    bool StartAttempt() {
        m_nLastAttempt = m_pClock->GetTickCount();
        btl::DisposeLinkObject(m_pEventManager, m_pEndpoint);
        btl::UnregisterLinkObject(m_pEventManager, m_pChannel);
        btl::DisposeLinkObject(m_pEventManager, m_pChannel);
        btl::UnregisterLinkObject(m_pEventManager, m_pConnector);
        btl::DisposeLinkObject(m_pEventManager, m_pConnector);
        m_pConnector = btl::BTLIpcFactory::CreateConnector(m_address, m_pEventManager == nullptr);
        const std::string target = m_address.ToString();
        if (m_pConnector == nullptr) {
            btl::LogErr("Connection [%s] unable to create connector for address [%s]",
                        m_name.c_str(), target.c_str());
            m_eState = eFailed;
            return false;
        }
        const bool watched = m_pEventManager == nullptr ||
                             btl::RegisterLinkObject(*m_pEventManager, m_pConnector, m_name);
        if (watched && m_pConnector->Connect(m_address, this)) {
            btl::LogMsg("Connection [%s] connecting to [%s]...", m_name.c_str(), target.c_str());
            m_eState = eConnecting;
        } else {
            btl::LogWarn("Connection [%s] unable to connect to [%s] - will retry shortly",
                         m_name.c_str(), target.c_str());
            m_eState = eIdle;
            ReportConnectFailure();
        }
        return true;
    }

    void ReportConnectFailure() {
        if (m_pSink != nullptr) m_pSink->OnConnectFailure(*this);
    }

    const btl::IClock* m_pClock;
    btl::BTLIpcAddress m_address;
    typename E::InitParams m_params;
    Sink* m_pSink;
    btl::BTLEventManager* m_pEventManager;
    std::string m_name;
    EState m_eState = eIdle;
    btl::IBTLIpcConnector* m_pConnector = nullptr;
    btl::IBTLIpcIO* m_pChannel = nullptr;
    uint32_t m_nLastAttempt = 0;
    uint32_t m_nRetryPeriod;
    E* m_pEndpoint = nullptr;
};
