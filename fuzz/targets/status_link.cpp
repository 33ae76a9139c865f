// The status link as the server processes read it: one codec that receives both what status
// providers and what status subscribers are sent (readiness, logons, subscriptions, commands,
// status transactions, fault-tolerance activation).

#include <PlexaroCore/StatusLinkCodecs.h>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

using namespace nvlstatus;

class NullSink : public IInfraStatusDataSink {
public:
    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override {}
    void OnStatusSubscriberReady(std::int32_t, bool) override {}
    void OnStatusSubscriberLogon(std::int32_t, const std::string&) override {}
    void OnStatusSubscriberChallengeResponse(std::int32_t, std::int32_t, const std::string&,
                                             const std::string&) override {}
    void OnStatusDataSubscription(std::int32_t, HierarchyItemID&, bool, bool) override {}
    void OnStatusSubItemsRequest(std::int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(std::int32_t, std::uint16_t, std::uint16_t, ControlParams&,
                                   const CCommandTarget&) override {}
    void OnFTOLActivate() override {}
    void OnStatusProviderReady(std::int32_t, bool) override {}
    void OnLogonChallenge(std::int32_t, std::int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonResult(std::int32_t, bool, bool) override {}
    void OnSend(std::int32_t, const CStatusXact&) override {}
    void OnSubscriptionResponse(std::uint32_t, bool) override {}
    void OnSubscriptionResponse(HierarchyItemID&, bool) override {}
    void OnControlResponse(std::int32_t, std::uint16_t, std::uint16_t, ControlParams&,
                           const CCommandTarget&, bool, std::uint32_t) override {}
};

}  // namespace

PLEXARO_FUZZ_TARGET(status_link) {
    plexaro::fuzz::QuietLogging();
    plexaro::testing::FakeIpcChannel channel;
    NullSink sink;
    nvlstatus::CInfraStatusDataCodec codec(&channel.A(), &sink);
    plexaro::fuzz::FeedSideA(channel, data, size);
    return 0;
}
