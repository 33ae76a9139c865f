#include "InfraStatusRelay.h"

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroCore/KernelRoutingMsg.h>
#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusLinkMsgs.h>

namespace stssvr {

namespace {

constexpr unsigned int c_retryPeriodMs = 1000;
constexpr std::size_t c_queueLimit = 16;

// A status message as its recipient reads it, made by the relay itself: the sender's source,
// then an optional flag (the ready messages; none for the disconnect notice).
class CDeliveredMsg : public btl::IBTLIpcMsg {
public:
    CDeliveredMsg(std::uint32_t msgId, std::int32_t sender, const bool* flag)
        : m_msgId(msgId), m_sender(sender), m_hasFlag(flag != nullptr), m_flag(flag && *flag) {}
    std::uint32_t GetMsgId() const override { return m_msgId; }
    void Stream(btl::IBTLOutStream& out) const override {
        nvlipcrt::CRoutingInfo(m_sender).Stream(out);
        if (m_hasFlag) out.WriteBool(m_flag);
    }
    void Stream(btl::IBTLInStream&) override {}

private:
    std::uint32_t m_msgId;
    std::int32_t m_sender;
    bool m_hasFlag;
    bool m_flag;
};

class CRelayException : public btl::BTLException {
public:
    explicit CRelayException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

}  // namespace

// The endpoint of one server link: a framed-message driver whose messages go to the relay.
class CRelayEndpoint : public btl::IBTLIpcMsgDriverExSink {
public:
    struct InitParams {
        CInfraStatusRelay::Link* link = nullptr;
    };
    explicit CRelayEndpoint(const InitParams& params) : m_link(params.link) {}

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
        m_owner = owner;
        m_driver =
            std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, c_queueLimit);
    }
    void TimerTick_() {}

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t length) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        if (m_closed) return;
        m_closed = true;
        if (m_owner != nullptr) m_owner->OnEndpointClosed();
    }

    // Writes the message; false (the link being closed) when the link cannot take it.
    bool Write(const btl::IBTLIpcMsg& message) {
        if (m_closed || !m_driver) return false;
        try {
            m_driver->WriteMsg(message);
            return true;
        } catch (const std::exception& error) {
            btl::LogErr("Status relay write failed - %s", error.what());
            return false;
        }
    }

private:
    CInfraStatusRelay::Link* m_link;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    nvlipcrt::CKernelRoutingMsg m_message;
    bool m_closed = false;
};

class CInfraStatusRelay::Link : public TClientConnector<CRelayEndpoint>::Sink {
public:
    Link(CInfraStatusRelay& relay, std::int32_t source, const std::string& name,
         const std::string& address)
        : m_relay(relay), m_source(source), m_name(name) {
        m_connector = std::make_unique<TClientConnector<CRelayEndpoint>>(
            m_name.c_str(), &relay.m_eventManager, btl::BTLIpcAddress(address),
            CRelayEndpoint::InitParams{this}, this, c_retryPeriodMs);
    }

    std::int32_t Source() const { return m_source; }
    const std::string& Name() const { return m_name; }
    bool IsUp() const { return m_up; }
    void Tick() { m_connector->Connect(false); }
    void OnMessage(nvlipcrt::CKernelRoutingMsg& message) { m_relay.Route(*this, message); }

    bool Write(const btl::IBTLIpcMsg& message) {
        if (!m_up) return false;
        try {
            return m_connector->Endpoint()->Write(message);
        } catch (const CClientConnectorDisconnectedException&) {
            return false;
        }
    }

    void OnConnectionStatus(TClientConnector<CRelayEndpoint>&, bool connected) override {
        if (connected == m_up) return;
        m_up = connected;
        if (connected) {
            btl::LogInfo("Connected to %s", m_name.c_str());
            m_relay.OnLinkUp(*this);
        } else {
            btl::LogWarn("Lost connection to %s", m_name.c_str());
            m_relay.OnLinkDown(*this);
        }
    }

    // Drops the link after a message that could not be parsed; it is reconnected.
    void Drop() { m_connector->ForceReconnect(); }

private:
    CInfraStatusRelay& m_relay;
    std::int32_t m_source;
    std::string m_name;
    bool m_up = false;
    std::unique_ptr<TClientConnector<CRelayEndpoint>> m_connector;
};

void CRelayEndpoint::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                        std::uint32_t length) {
    m_message.PrepareRead(msgId, length);
    driver->ReadMsg(&m_message);
    if (!m_message.Parse()) {
        btl::LogErr("Malformed status message %u from %s: link dropped",
                    static_cast<unsigned>(msgId), m_link->Name().c_str());
        m_link->Drop();
        return;
    }
    m_link->OnMessage(m_message);
}

CInfraStatusRelay::CInfraStatusRelay(btl::BTLEventManager& eventManager)
    : m_eventManager(eventManager) {}

CInfraStatusRelay::~CInfraStatusRelay() = default;

void CInfraStatusRelay::AddServer(std::int32_t source, const std::string& name,
                                  const std::string& address) {
    if (m_links.count(source) != 0) {
        throw CRelayException("A status link for source " + std::to_string(source) +
                              " exists already");
    }
    // The link may come up inside its constructor: file it first.
    auto& slot = m_links[source];
    slot = std::make_unique<Link>(*this, source, name, address);
}

void CInfraStatusRelay::OnTimer() {
    for (auto& entry : m_links) {
        if (entry.second) entry.second->Tick();
    }
}

bool CInfraStatusRelay::IsConnected(std::int32_t source) const {
    auto found = m_links.find(source);
    return found != m_links.end() && found->second && found->second->IsUp();
}

void CInfraStatusRelay::OnLinkUp(Link& link) {
    // The newcomer learns who is there; the others learn of it from its own announcement.
    const bool notReply = false;
    for (auto& entry : m_links) {
        Link* other = entry.second.get();
        if (other == nullptr || other == &link || !other->IsUp()) continue;
        link.Write(CDeliveredMsg(nvlstatus::id_SubscriberReady, other->Source(), &notReply));
        link.Write(CDeliveredMsg(nvlstatus::id_ProviderReady, other->Source(), &notReply));
    }
}

void CInfraStatusRelay::OnLinkDown(Link& link) {
    for (auto& entry : m_links) {
        Link* other = entry.second.get();
        if (other == nullptr || other == &link || !other->IsUp()) continue;
        other->Write(CDeliveredMsg(nvlstatus::id_StatusPeerDisconnected, link.Source(), nullptr));
    }
}

void CInfraStatusRelay::Route(Link& from, nvlipcrt::CKernelRoutingMsg& message) {
    for (std::size_t k = 0; k < message.GetRecipIdCount(); ++k) {
        const std::int32_t recipient = message.GetRecipId(k);
        if (recipient == -1) {
            for (auto& entry : m_links) {
                Link* other = entry.second.get();
                if (other == nullptr || other == &from || !other->IsUp()) continue;
                message.PrepareWrite(from.Source(), other->Source());
                if (other->Write(message)) ++m_routed;
            }
            continue;
        }
        auto found = m_links.find(recipient);
        if (found == m_links.end() || found->second.get() == &from || !found->second->IsUp()) {
            btl::LogDbg("Status message %u from %s for %d not delivered",
                        static_cast<unsigned>(message.GetMsgId()), from.Name().c_str(),
                        static_cast<int>(recipient));
            continue;
        }
        message.PrepareWrite(from.Source(), recipient);
        if (found->second->Write(message)) ++m_routed;
    }
}

}  // namespace stssvr
