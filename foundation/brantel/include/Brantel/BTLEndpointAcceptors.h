#pragma once

// Endpoint acceptors: the server side of a link. Each template listens on an address, creates
// an endpoint of class E for an accepted client, hands it the channel, and forgets it once the
// link has closed. They differ in how many clients they serve:
//
//  - TSingleClientAcceptor<E>: one client at a time. Nobody listens while a client is
//    connected; once its link has closed, the owner's next Listen() listens again.
//  - TSingleClientAcceptorDR<E>: keeps listening (a refused listen is retried on its own timer);
//    a new client replaces the present one, whose channel is closed and deleted and whose
//    endpoint is destroyed.
//  - TMultiClientAcceptor<E>: any number of clients, each with its own endpoint; the endpoints
//    of closed links are released on the owner's next OnTimer().
//
// E for the single-client acceptors is a client-style endpoint as for TClientConnector
// (BTLClientConnector.h): E::InitParams, a constructor from it, Init_(IEndpointOwner*,
// btl::IBTLIpcIO*), TimerTick_(), and one owner->OnEndpointClosed() when its channel closes.
// E for TMultiClientAcceptor is a server endpoint: E::InitParams, a constructor from it, a
// base IServerEndpoint, Init_(IServerEndpointOwner*, btl::IBTLIpcIO*), OnTimer(), a virtual
// destructor, and one owner->OnEndpointClosed(this as IServerEndpoint*) when its channel closes.
//
// Ownership: each acceptor owns its transport acceptor, its channels and its endpoints.
// Threads: no lock; every operation and callback runs on the thread of the event manager.
// Without an event manager only the window-message transports (TCP) can listen.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Brantel/BTLClientConnector.h"
#include "Brantel/BTLConnectionSupport.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLWaitableTimer.h"

// The identity of a server endpoint: its owner finds it by this pointer.
class IServerEndpoint {
public:
    virtual ~IServerEndpoint() = default;
};

// The owner of server endpoints: told once when an endpoint's channel has closed or failed.
class IServerEndpointOwner {
public:
    virtual void OnEndpointClosed(IServerEndpoint* endpoint) = 0;

protected:
    ~IServerEndpointOwner() = default;
};

// What both single-client acceptors hold and do: the listening transport acceptor, the one
// client's channel and its endpoint.
template <class E>
class TSingleClientAcceptorCore : public btl::IBTLIpcAcceptorSink, public IEndpointOwner {
public:
    TSingleClientAcceptorCore(const TSingleClientAcceptorCore&) = delete;
    TSingleClientAcceptorCore& operator=(const TSingleClientAcceptorCore&) = delete;

    // Unregisters the acceptor and the channel, destroys the endpoint, deletes the channel and
    // the acceptor.
    virtual ~TSingleClientAcceptorCore() {
        btl::UnregisterLinkObject(m_pEventManager, m_pAcceptor);
        btl::UnregisterLinkObject(m_pEventManager, m_pChannel);
        delete m_pEndpoint;
        delete m_pChannel;
        delete m_pAcceptor;
    }

    const std::string& GetName() const { return m_name; }
    const btl::BTLIpcAddress& GetAddress() const { return m_address; }
    // The transport acceptor while one is held (for its bound TCP port, say); null otherwise.
    btl::IBTLIpcAcceptor* GetIpcAcceptor() const { return m_pAcceptor; }

protected:
    TSingleClientAcceptorCore(const char* name, btl::BTLEventManager* eventManager,
                              const btl::BTLIpcAddress& address, typename E::InitParams params)
        : m_address(address),
          m_params(params),
          m_pEventManager(eventManager),
          m_name(name != nullptr ? name : "") {}

    btl::BTLListenResult StartListening() {
        return btl::StartEndpointListening(m_name, m_pEventManager, m_address, this, m_pAcceptor);
    }

    void DropAcceptor() {
        btl::UnregisterLinkObject(m_pEventManager, m_pAcceptor);
        delete m_pAcceptor;
        m_pAcceptor = nullptr;
    }

    void DropChannel() {
        btl::UnregisterLinkObject(m_pEventManager, m_pChannel);
        delete m_pChannel;
        m_pChannel = nullptr;
    }

    // Takes `io` as the one client's channel (replacing the channel held before) and watches it.
    // false (the channel deleted, an error logged) when the event manager refuses it.
    bool TakeChannel(btl::IBTLIpcIO* io) {
        if (m_pChannel != io) DropChannel();
        m_pChannel = io;
        if (m_pEventManager != nullptr &&
            !btl::RegisterLinkObject(*m_pEventManager, m_pChannel, m_name)) {
            delete m_pChannel;
            m_pChannel = nullptr;
            return false;
        }
        return true;
    }

    // Logs the acceptance and replaces the endpoint with a new one for the channel held; the
    // caller calls Init_ once its own state is set.
    void CreateEndpoint() {
        btl::LogInfo("Accepted connection [%s] on [%s] successfully", m_name.c_str(),
                     m_address.ToString().c_str());
        E* endpoint = new E(m_params);
        delete m_pEndpoint;
        m_pEndpoint = endpoint;
    }

    [[noreturn]] void ThrowDisconnected() const {
        std::string detail;
        btl::FormatString(detail, "Endpoint [%s] not available", m_name.c_str());
        throw CClientConnectorDisconnectedException(detail.c_str());
    }

    btl::BTLIpcAddress m_address;
    typename E::InitParams m_params;
    btl::BTLEventManager* m_pEventManager;
    std::string m_name;
    btl::IBTLIpcAcceptor* m_pAcceptor = nullptr;
    btl::IBTLIpcIO* m_pChannel = nullptr;
    E* m_pEndpoint = nullptr;
};

template <class E>
class TSingleClientAcceptor : public TSingleClientAcceptorCore<E> {
    using Core = TSingleClientAcceptorCore<E>;

public:
    enum EState : uint32_t {
        eIdle = 0,       // not listening; the next Listen listens
        eListening = 1,  // waiting for the one client
        eConnected = 2,  // a client is connected; nobody listens
        eFailed = 3,     // no acceptor exists for the protocol; nothing more happens
    };

    // Stores the arguments and makes the first Listen step.
    TSingleClientAcceptor(const char* name, btl::BTLEventManager* eventManager,
                          const btl::BTLIpcAddress& address, typename E::InitParams params)
        : Core(name, eventManager, address, params) {
        Listen();
    }

    // One step of the listening cycle, from the owner's periodic timer: listens again when
    // nobody does and no client is connected; ticks the endpoint while a client is connected.
    // There is no retry period: every call in eIdle makes a new attempt.
    void Listen() {
        if (m_eState != eListening && this->m_pAcceptor != nullptr) this->DropAcceptor();
        if (m_eState == eIdle) {
            // The endpoint of the closed link stays until the next client replaces it.
            if (this->m_pChannel != nullptr) this->DropChannel();
            switch (this->StartListening()) {
                case btl::BTLListenResult::eNoAcceptor:
                    m_eState = eFailed;
                    return;
                case btl::BTLListenResult::eRefused:
                    m_eState = eIdle;
                    break;
                case btl::BTLListenResult::eListening:
                    m_eState = eListening;
                    break;
            }
        }
        if (m_eState == eConnected && this->m_pEndpoint != nullptr) this->m_pEndpoint->TimerTick_();
    }

    // The endpoint of the connected client; throws CClientConnectorDisconnectedException when
    // no client is connected.
    E* Endpoint() {
        if (this->m_pEndpoint == nullptr || m_eState != eConnected) this->ThrowDisconnected();
        return this->m_pEndpoint;
    }

    EState GetState() const { return m_eState; }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        if (!this->TakeChannel(io)) return;
        // Nobody listens while this client is connected; the next Listen deletes the acceptor.
        // It leaves the event manager first: a closed acceptor may give up its handle.
        if (this->m_pAcceptor != nullptr) {
            btl::UnregisterLinkObject(this->m_pEventManager, this->m_pAcceptor);
            this->m_pAcceptor->Close();
        }
        this->CreateEndpoint();
        m_eState = eConnected;
        this->m_pEndpoint->Init_(this, this->m_pChannel);
    }

    // Nothing is destroyed here (the call comes from inside the endpoint's close handling): the
    // next Listen deletes the channel and listens again.
    void OnEndpointClosed() override {
        m_eState = eIdle;
        btl::LogWarn("Connection [%s] has been closed.  Waiting for reconnection.",
                     this->m_name.c_str());
    }

private:
    EState m_eState = eIdle;
};

// Listens from construction to destruction; each new client replaces the present one.
template <class E>
class TSingleClientAcceptorDR : public TSingleClientAcceptorCore<E> {
    using Core = TSingleClientAcceptorCore<E>;

public:
    // A refused listen is tried again this long after it, for as long as it is refused.
    static constexpr int32_t kListenRetryMs = 1000;

    // Stores the arguments, then creates the acceptor and starts it listening. The owner has
    // no periodic call for this acceptor, so a refused listen is retried from a timer of its
    // own on the event manager (without an event manager nothing can retry it).
    TSingleClientAcceptorDR(const char* name, btl::BTLEventManager* eventManager,
                            const btl::BTLIpcAddress& address, typename E::InitParams params)
        : Core(name, eventManager, address, params) {
        if (this->StartListening() == btl::BTLListenResult::eRefused) ArmRetry();
    }

    ~TSingleClientAcceptorDR() override {
        if (m_pRetry) btl::UnregisterLinkObject(this->m_pEventManager, &m_pRetry->timer);
    }

    // The endpoint of the last client, also after its link closed; throws
    // CClientConnectorDisconnectedException before the first client.
    E* Endpoint() {
        if (this->m_pEndpoint == nullptr) this->ThrowDisconnected();
        return this->m_pEndpoint;
    }

    // A later client: the present one's channel is closed and deleted, then its endpoint
    // destroyed; the acceptor keeps listening.
    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        if (!this->TakeChannel(io)) return;
        this->CreateEndpoint();
        this->m_pEndpoint->Init_(this, this->m_pChannel);
    }

    // The channel and the endpoint stay until the next client replaces them.
    void OnEndpointClosed() override {
        btl::LogWarn("Connection [%s] has been closed.  Waiting for reconnection.",
                     this->m_name.c_str());
    }

private:
    struct RetryTimer : public btl::IBTLEventManagerSink {
        explicit RetryTimer(TSingleClientAcceptorDR& acceptor) : owner(acceptor) {}
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            if (owner.StartListening() == btl::BTLListenResult::eRefused) owner.ArmRetry();
            return true;
        }
        TSingleClientAcceptorDR& owner;
        btl::BTLWaitableTimer timer;
    };

    void ArmRetry() {
        if (this->m_pEventManager == nullptr) return;
        if (!m_pRetry) {
            auto retry = std::make_unique<RetryTimer>(*this);
            if (!btl::RegisterLinkObject(*this->m_pEventManager, &retry->timer, retry.get(),
                                         this->m_name)) {
                return;
            }
            m_pRetry = std::move(retry);
        }
        m_pRetry->timer.Set(-int64_t{kListenRetryMs} * 10000, 0, false);
    }

    std::unique_ptr<RetryTimer> m_pRetry;
};

template <class E>
class TMultiClientAcceptor : public btl::IBTLIpcAcceptorSink, public IServerEndpointOwner {
public:
    // One accepted client. Releasing the last pointer destroys the endpoint, then deletes the
    // channel.
    struct Connection {
        btl::IBTLIpcIO* channel = nullptr;
        E* endpoint = nullptr;
        Connection() = default;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ~Connection() {
            delete endpoint;
            delete channel;
        }
    };

    // Stores the arguments, then creates the acceptor and starts it listening. A refused Listen
    // is tried again on each OnTimer; a protocol without acceptor is not.
    TMultiClientAcceptor(const char* name, btl::BTLEventManager* eventManager,
                         const btl::BTLIpcAddress& address, typename E::InitParams params)
        : m_address(address),
          m_params(params),
          m_pEventManager(eventManager),
          m_name(name != nullptr ? name : "") {
        m_bListenRefused =
            btl::StartEndpointListening(m_name, m_pEventManager, m_address, this, m_pAcceptor) ==
            btl::BTLListenResult::eRefused;
    }

    // Unregisters the acceptor, releases every connection (live or pending), deletes the
    // acceptor.
    virtual ~TMultiClientAcceptor() {
        btl::UnregisterLinkObject(m_pEventManager, m_pAcceptor);
        for (auto& entry : m_live) m_pending.push_back(entry.second);
        m_live.clear();
        ReleasePending();
        delete m_pAcceptor;
    }

    TMultiClientAcceptor(const TMultiClientAcceptor&) = delete;
    TMultiClientAcceptor& operator=(const TMultiClientAcceptor&) = delete;

    // From the owner's periodic timer: ticks every live endpoint, in map order, then releases
    // the connections whose links have closed.
    void OnTimer() {
        if (m_bListenRefused) {
            m_bListenRefused =
                btl::StartEndpointListening(m_name, m_pEventManager, m_address, this,
                                            m_pAcceptor) == btl::BTLListenResult::eRefused;
        }
        // An endpoint may report its close from inside its tick, which moves it out of the map:
        // walk a copy of the keys and tick only those still live.
        std::vector<IServerEndpoint*> keys;
        keys.reserve(m_live.size());
        for (const auto& entry : m_live) keys.push_back(entry.first);
        for (IServerEndpoint* key : keys) {
            auto found = m_live.find(key);
            if (found != m_live.end()) found->second->endpoint->OnTimer();
        }
        ReleasePending();
    }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        auto connection = std::make_shared<Connection>();
        connection->channel = io;
        if (m_pEventManager != nullptr &&
            !btl::RegisterLinkObject(*m_pEventManager, connection->channel, m_name)) {
            return;  // the connection deletes the channel
        }
        btl::LogInfo("Accepted connection [%s] on [%s] successfully", m_name.c_str(),
                     m_address.ToString().c_str());
        connection->endpoint = new E(m_params);
        connection->endpoint->Init_(this, connection->channel);
        m_live[static_cast<IServerEndpoint*>(connection->endpoint)] = connection;
    }

    // Moves the endpoint's connection to the pending list; nothing is destroyed here (the call
    // comes from inside the endpoint's own close handling). Unknown pointers are ignored.
    void OnEndpointClosed(IServerEndpoint* endpoint) override {
        auto found = m_live.find(endpoint);
        if (found == m_live.end()) return;
        m_pending.push_back(found->second);
        m_live.erase(found);
    }

    btl::IBTLIpcAcceptor* GetIpcAcceptor() const { return m_pAcceptor; }
    size_t GetLiveCount() const { return m_live.size(); }
    size_t GetPendingCount() const { return m_pending.size(); }
    const std::string& GetName() const { return m_name; }

private:
    void ReleasePending() {
        if (m_pending.empty()) return;
        for (auto& connection : m_pending) {
            btl::UnregisterLinkObject(m_pEventManager, connection->channel);
        }
        m_pending.clear();
    }

    btl::BTLIpcAddress m_address;
    typename E::InitParams m_params;
    btl::BTLEventManager* m_pEventManager;
    std::string m_name;
    btl::IBTLIpcAcceptor* m_pAcceptor = nullptr;
    std::map<IServerEndpoint*, std::shared_ptr<Connection>> m_live;
    std::vector<std::shared_ptr<Connection>> m_pending;
    bool m_bListenRefused = false;
};
