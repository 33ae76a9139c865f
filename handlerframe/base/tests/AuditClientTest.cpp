// The audit client over an in-memory channel that splits what it carries: each closed record
// travels as one message 65537 holding its own store; a lost link is reported once and records
// made meanwhile are dropped.

#include <Brantel/BTLIpcMsgDriverEx.h>
#include <HandlerFrame/AuditClient.h>
#include <PlexaroTesting/FakeIpcChannel.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using nvlaudit::CAuditClientEndpoint;
using nvlaudit::CAuditDataStore;

struct Owner : IEndpointOwner {
    void OnEndpointClosed() override { ++closes; }
    int closes = 0;
};

// The audit server's side: reads every message 65537 into a store.
struct Server : btl::IBTLIpcMsgDriverExSink {
    explicit Server(btl::IBTLIpcIO* io)
        : driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)) {}
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* d, std::uint32_t msgId,
                            std::uint32_t) override {
        ASSERT_EQ(nvlaudit::CAuditCommsAuditEvent::c_msgId, msgId);
        auto store = std::make_unique<CAuditDataStore>();
        nvlaudit::CAuditCommsAuditEvent message(*store);
        d->ReadMsg(&message);
        users.push_back(store->GetCommandLog() != nullptr ? store->GetCommandLog()->GetUser()
                                                          : std::string("?"));
        hadTargets.push_back(store->GetCommandLog() != nullptr &&
                             !store->GetCommandLog()->GetTargets().empty());
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}
    std::unique_ptr<btl::BTLIpcMsgDriverEx> driver;
    std::vector<std::string> users;
    std::vector<bool> hadTargets;
};

TEST(AuditClient, EachRecordIsSentAloneAndALostLinkDropsRecords) {
    plexaro::testing::FakeChannelOptions options;
    options.maxReadPiece = 3;
    options.maxWritePiece = 5;
    plexaro::testing::FakeIpcChannel channel(options);
    Owner owner;
    Server server(&channel.B());
    CAuditClientEndpoint endpoint{CAuditClientEndpoint::InitParams{}};
    endpoint.Init_(&owner, &channel.A());

    auto* first = endpoint.CreateAuditCommandLog(CAuditClientEndpoint::HandlerCommand, "alice");
    ASSERT_NE(nullptr, first);
    first->AddCommandTarget("Out1", "Prices", "EUR=");
    endpoint.CloseChangeLog();
    endpoint.CreateAuditCommandLog(CAuditClientEndpoint::HandlerCommand, "bob");
    endpoint.CloseChangeLog();
    channel.Pump();
    EXPECT_EQ((std::vector<std::string>{"alice", "bob"}), server.users);
    EXPECT_EQ((std::vector<bool>{true, false}), server.hadTargets);  // nothing carried over

    channel.Hangup(1);
    channel.Pump();
    EXPECT_EQ(1, owner.closes);
    endpoint.CreateAuditCommandLog(CAuditClientEndpoint::HandlerCommand, "carol");
    endpoint.CloseChangeLog();  // dropped without a word
    EXPECT_EQ(1, owner.closes);
    EXPECT_EQ(2u, server.users.size());
}

}  // namespace
