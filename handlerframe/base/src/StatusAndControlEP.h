#pragma once

// The endpoint of the "Kernel-StatusAndControl" link: status subscribers behind the Kernel log
// on to the handler (challenge and response against the user file), subscribe to items of the
// handler's status tree and send commands.
//
// Peers are named by the client identifier their messages carry. Identifiers 2147483643 to
// 2147483646 are server components: no logon, every ability. A user needs ability 8 to view
// status and 9 to send commands; a refused peer stays connected and is ignored. A pending
// challenge is kept per client (a new logon replaces it) and dropped with the client.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLClientConnector.h>
#include <PlexaroCore/StatusLinkCodecs.h>
#include <UserAdmin/Permissions.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CStatusAndControlEP final : public nvlstatus::IStatusProviderStatusDataSink {
public:
    using InitParams = CHandlerBaseImpl*;
    explicit CStatusAndControlEP(CHandlerBaseImpl* handler) : m_handler(handler) {}
    ~CStatusAndControlEP();
    CStatusAndControlEP(const CStatusAndControlEP&) = delete;
    CStatusAndControlEP& operator=(const CStatusAndControlEP&) = delete;

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel);
    void TimerTick_() {}
    // The link is up: tells every peer that the status provider is ready.
    void OnConnected();
    // Throws CClientConnectorDisconnectedException ("Codec not available") without a codec.
    nvlstatus::CStatusProviderStatusDataCodec& GetCodec();
    bool HasAbility(std::int32_t client, int ability) const;

    void OnWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnPeerDisconnected(std::int32_t client) override;
    void OnClosed(btl::BTLIpcMsgDriverEx* driver) override;
    void OnStatusSubscriberReady(std::int32_t client, bool reply) override;
    void OnStatusSubscriberLogon(std::int32_t client, const std::string& user) override;
    void OnStatusSubscriberChallengeResponse(std::int32_t client, std::int32_t challengeId,
                                             const std::string& user,
                                             const std::string& response) override;
    void OnStatusDataSubscription(std::int32_t client, HierarchyItemID& path, bool subscribe,
                                  bool members) override;
    void OnStatusSubItemsRequest(std::int32_t client, HierarchyItemID& path) override;
    void OnStatusSubscriberControl(std::int32_t client, std::uint16_t controlId,
                                   std::uint16_t commandId, nvlstatus::ControlParams& params,
                                   const nvlstatus::CCommandTarget& target) override;
    void OnFTOLActivate() override;

    static bool IsServerComponent(std::int32_t client) {
        return client >= 2147483643 && client <= 2147483646;
    }

private:
    struct Challenge {
        std::int32_t id = 0;
        std::string text;
    };

    CHandlerBaseImpl* m_handler;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<nvlstatus::CStatusProviderStatusDataCodec> m_codec;
    bool m_closed = false;
    std::map<std::int32_t, Challenge> m_challenges;
    std::map<std::int32_t, std::shared_ptr<nvl::permissions::CAuthenticationToken>> m_users;
};

}  // namespace nvlhand::impl
