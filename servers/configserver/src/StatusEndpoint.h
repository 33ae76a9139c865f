#pragma once

// The Configuration Server's end of its Status Server link. The Status Server relays, for each
// of its own clients, logon, subscription and command messages tagged with the client's source
// ID; this endpoint authenticates each source by challenge, accepts the change-password command
// from sources allowed to make it, applies the status the other server processes send, and
// offers the status controller the commands it sends (Kernel or handler restart, new
// fault-tolerance settings, the answer to a password change).
//
// One endpoint per accepted link (the single-client acceptor makes a new one for each); it lives
// on the active configuration thread, as do all its calls. Sends on a closed link do nothing.

#include <Brantel/BTLClientConnector.h>
#include <PlexaroCore/StatusLinkCodecs.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nvl::permissions {
class CAuthenticationToken;
}

class CConfigServerStatusController;
class IWorkItemPoster;

class CStatusEndpoint : public nvlstatus::IInfraStatusDataSink {
public:
    // Reserved source IDs of the server components: no logon, every right.
    static constexpr int32_t c_sourceSysMgr = 2147483646;
    static constexpr int32_t c_sourceKernel = 2147483645;
    static constexpr int32_t c_sourceConfigServer = 2147483644;
    static constexpr int32_t c_sourceReserved = 2147483643;
    static bool IsReservedSource(int32_t source) {
        return source >= c_sourceReserved && source <= c_sourceSysMgr;
    }

    struct InitParams {
        CConfigServerStatusController* controller = nullptr;
        IWorkItemPoster* activeConfiguration = nullptr;  // takes the password changes
    };

    explicit CStatusEndpoint(const InitParams& params);
    virtual ~CStatusEndpoint();
    CStatusEndpoint(const CStatusEndpoint&) = delete;
    CStatusEndpoint& operator=(const CStatusEndpoint&) = delete;

    // The acceptor's calls: the open link, and its periodic tick.
    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io);
    void TimerTick_() {}
    bool IsConnected() const { return codec_ != nullptr && !closed_; }

    // Outgoing; each does nothing without an open link.
    void SendKernelRestart();
    void SendHandlerRestart(int32_t handlerId);
    void SendFtolSettingsUpdated();
    void SendPasswordUpdateResponse(int32_t source, bool success);
    void OpenSubscription(int32_t source, const HierarchyItemID& path);
    void SendStatus(const nvldata::CRecipients& recipients, const nvlstatus::CStatusXact& xact);
    // Lets the link pull the controller's queued changes (OnWriteMsg) while it can write.
    void RequestWrite();
    void SubscriptionAnswer(int32_t source, const HierarchyItemID& path, bool flag);

    // nvlstatus::IInfraStatusDataSink
    void OnWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnPeerDisconnected(int32_t source) override;
    void OnClosed(btl::BTLIpcMsgDriverEx* driver) override;
    void OnStatusSubscriberReady(int32_t source, bool reply) override;
    void OnStatusSubscriberLogon(int32_t source, const std::string& user) override;
    void OnStatusSubscriberChallengeResponse(int32_t source, int32_t challengeId,
                                             const std::string& user,
                                             const std::string& response) override;
    void OnStatusDataSubscription(int32_t source, HierarchyItemID& path, bool open,
                                  bool secondFlag) override;
    void OnStatusSubItemsRequest(int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(int32_t source, uint16_t controlId, uint16_t option,
                                   nvlstatus::ControlParams& params,
                                   const nvlstatus::CCommandTarget& target) override;
    void OnFTOLActivate() override {}
    void OnStatusProviderReady(int32_t source, bool reply) override;
    void OnLogonChallenge(int32_t, int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonResult(int32_t, bool, bool) override {}
    void OnSend(int32_t source, const nvlstatus::CStatusXact& xact) override;
    void OnSubscriptionResponse(uint32_t numericId, bool flag) override;
    void OnSubscriptionResponse(HierarchyItemID& path, bool flag) override;
    void OnControlResponse(int32_t, uint16_t, uint16_t, nvlstatus::ControlParams&,
                           const nvlstatus::CCommandTarget&, bool, uint32_t) override {}

private:
    struct Rights {
        std::shared_ptr<nvl::permissions::CAuthenticationToken> token;
        std::string user;
    };

    bool HasRight(int32_t source, int ability) const;
    bool IsLoggedOn(int32_t source) const;
    void ChangePassword(int32_t source, nvlstatus::ControlParams& params);
    // Runs `send` with the codec; a missing or failing link is dropped quietly.
    template <class Send>
    void WithCodec(Send&& send);

    InitParams params_;
    IEndpointOwner* owner_ = nullptr;
    std::unique_ptr<nvlstatus::CInfraStatusDataCodec> codec_;
    bool closed_ = false;
    bool sysMgrSubscriptionOpen_ = false;
    std::map<int32_t, std::string> pendingChallenges_;
    std::map<int32_t, Rights> rights_;
};
