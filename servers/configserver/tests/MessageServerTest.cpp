// The provider server's connection bookkeeping over real sockets, and the subscribed-handler
// table: closed links stay for the work items that still name them and go after five minutes
// (as unsigned tick differences), a listening failure names its address, and handler renames and
// removals keep the table in step.

#include <Brantel/BTLTick.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ConsumerPeer.h"
#include "ProviderConnections.h"
#include "SubscribedHandlers.h"
#include "WorkItems.h"

namespace {

using cfgsrvtest::ConsumerPeer;

// Keeps the work items the connections post.
class Poster : public IWorkItemPoster {
public:
    void PostWorkItem(std::unique_ptr<IWorkItem> item) override {
        std::lock_guard<std::mutex> lock(lock_);
        types_.push_back(item->GetType());
    }
    std::vector<int32_t> Types() const {
        std::lock_guard<std::mutex> lock(lock_);
        return types_;
    }
    bool WaitFor(size_t count) const {
        for (int i = 0; i < 2000; ++i) {
            if (Types().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    mutable std::mutex lock_;
    std::vector<int32_t> types_;
};

class MessageServerTest : public ::testing::Test {
protected:
    MessageServerTest()
        : address_("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort())), server_(poster_) {
        server_.StartListening(address_, 0);
    }
    bool WaitForCount(size_t count) {
        for (int i = 0; i < 2000; ++i) {
            if (server_.ConnectionCount() == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string address_;
    Poster poster_;
    CConfigProviderConnections server_;
};

TEST_F(MessageServerTest, AClosedLinkStaysFiveMinutesForItsWorkItems) {
    {
        ConsumerPeer kernel(address_);
        kernel.Subscribe(nvlcfg::SubscrKernel, "Kernel");
        kernel.Subscribe(nvlcfg::SubscrHandler, "H1");
        kernel.Subscribe(static_cast<nvlcfg::SubscrType>(2), "odd");  // logged, nothing posted
        kernel.Unsubscribe(nvlcfg::SubscrKernel, "Kernel");
        ASSERT_TRUE(poster_.WaitFor(3));
        ASSERT_TRUE(WaitForCount(1));
    }
    // The close posts the unsubscribe item too; the connection is kept.
    ASSERT_TRUE(poster_.WaitFor(4));
    EXPECT_EQ(poster_.Types(), (std::vector<int32_t>{0, 1, 36, 36}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint32_t now = btl::GetTickCount();
    server_.Housekeeping(now + 1000);
    EXPECT_EQ(server_.ConnectionCount(), 1u);
    server_.Housekeeping(now + 299000);
    EXPECT_EQ(server_.ConnectionCount(), 1u);
    server_.Housekeeping(now + 301000);
    EXPECT_EQ(server_.ConnectionCount(), 0u);
}

TEST(MessageServerStartTest, AnAddressThatCannotBeListenedOnIsNamed) {
    Poster poster;
    CConfigProviderConnections server(poster);
    try {
        server.StartListening("bogus:nowhere:1", 0);
        FAIL() << "listened on a bogus address";
    } catch (const MessageServerException& e) {
        EXPECT_NE(std::string(e.what()).find("bogus:nowhere:1"), std::string::npos) << e.what();
    }
}

TEST(SubscribedHandlersTest, FollowsRenamesAndRemovalsAndKeepsTheNewerLink) {
    nvlcfg::CConfig config;
    CSubscribedHandlers handlers;
    config.GetChangeNotifier().Register(handlers);
    config.Handlers().Add("A");
    config.Handlers().Add("B");
    auto* first = reinterpret_cast<nvlcfg::CConfigProviderCodec*>(0x10);
    auto* second = reinterpret_cast<nvlcfg::CConfigProviderCodec*>(0x20);
    auto* other = reinterpret_cast<nvlcfg::CConfigProviderCodec*>(0x30);

    handlers.Add("A", first);
    handlers.Add("A", second);  // the handler came back before its old link's item ran
    EXPECT_EQ(handlers.Size(), 1u);
    EXPECT_EQ(handlers.Find("A"), second);
    handlers.Remove(first);  // the old link's unsubscribe finds nothing
    EXPECT_EQ(handlers.Find("A"), second);

    config.Handlers().Rename("A", "A2");
    EXPECT_EQ(handlers.Find("A"), nullptr);
    EXPECT_EQ(handlers.Find("A2"), second);
    config.Handlers().Rename("B", "B2");  // not subscribed: nothing
    EXPECT_EQ(handlers.Size(), 1u);

    handlers.Add("B2", other);
    config.Handlers().Remove("B2");
    EXPECT_EQ(handlers.Find("B2"), nullptr);
    EXPECT_TRUE(handlers.HasSubscribers());
    handlers.Remove(second);
    EXPECT_FALSE(handlers.HasSubscribers());
    config.GetChangeNotifier().Deregister(handlers);
}

}  // namespace
