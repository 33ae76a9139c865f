#pragma once

// The kit's end of the status-and-control link with the Status Server: the infrastructure
// status protocol, the logon of sources that are not server components, and the rights checks
// before subscriptions and commands. It holds the rights of the sources that logged on while
// this link lives; everything about the model goes to the kit.

#include <ProcStatusKit/ProcStatusKit.h>
#include <ProcStatusKit/StatusClientEndpoint.h>

#include <PlexaroCore/StatusLinkCodecs.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nvl::permissions {
class CAuthenticationToken;
}

namespace nvlprocstatuskit {

class CKitStatusEndpoint : public nvlstatus::TClientEndpoint<nvlstatus::CInfraStatusDataCodec,
                                                             nvlstatus::IInfraStatusDataSink> {
public:
    struct InitParams {
        CProcStatusKit::Impl* kit = nullptr;
    };

    explicit CKitStatusEndpoint(const InitParams& params) : m_kit(*params.kit) {}
    ~CKitStatusEndpoint() override;

    void OnWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnPeerDisconnected(std::int32_t routingId) override;
    void OnClosed(btl::BTLIpcMsgDriverEx* driver) override;

    void OnStatusSubscriberReady(std::int32_t sender, bool ready) override;
    void OnStatusSubscriberLogon(std::int32_t sender, const std::string& user) override;
    void OnStatusSubscriberChallengeResponse(std::int32_t sender, std::int32_t challengeId,
                                             const std::string& user,
                                             const std::string& response) override;
    void OnStatusDataSubscription(std::int32_t sender, HierarchyItemID& path, bool open,
                                  bool secondFlag) override;
    void OnStatusSubItemsRequest(std::int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(std::int32_t sender, std::uint16_t controlId,
                                   std::uint16_t commandId, nvlstatus::ControlParams& params,
                                   const nvlstatus::CCommandTarget& target) override;
    void OnFTOLActivate() override {}

    void OnStatusProviderReady(std::int32_t sender, bool ready) override;
    void OnLogonChallenge(std::int32_t, std::int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonResult(std::int32_t, bool, bool) override {}
    void OnSend(std::int32_t sender, const nvlstatus::CStatusXact& xact) override;
    void OnSubscriptionResponse(std::uint32_t, bool flag) override;
    void OnSubscriptionResponse(HierarchyItemID&, bool flag) override;
    void OnControlResponse(std::int32_t, std::uint16_t, std::uint16_t, nvlstatus::ControlParams&,
                           const nvlstatus::CCommandTarget&, bool, std::uint32_t) override {}

protected:
    void OnInit() override;

private:
    // A reserved source, or one whose logon gave it the ability.
    bool HasRight(std::int32_t source, int ability) const;

    CProcStatusKit::Impl& m_kit;
    bool m_sysMgrSubscribed = false;
    std::map<std::int32_t, std::string> m_challenges;
    std::map<std::int32_t, std::shared_ptr<nvl::permissions::CAuthenticationToken>> m_rights;
};

}  // namespace nvlprocstatuskit
