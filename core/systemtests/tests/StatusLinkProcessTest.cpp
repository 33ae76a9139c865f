// Status provider and subscriber processes behind the test router over local channels: the
// subscribers become ready, log on and subscribe, and their replicas equal the provider's tree
// after a seeded run of edits, adds and removes. A subscriber that receives a transaction with
// an unknown operation kind loses only its own link; the provider and the others go on.

#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

constexpr auto c_deadline = std::chrono::seconds(120);

class RouterThread {
public:
    explicit RouterThread(const std::string& address)
        : m_thread([this, address] { m_loop.Run(address); }) {
        const auto deadline = std::chrono::steady_clock::now() + c_deadline;
        while (!m_loop.IsListening() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RouterThread() {
        m_loop.Stop();
        m_thread.join();
    }
    nvldata::testing::CRouterLoop& Loop() { return m_loop; }

private:
    nvldata::testing::CRouterLoop m_loop;
    std::thread m_thread;
};

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + c_deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(StatusLinkProcesses, ReplicasFollowTheProviderAndABadTransactionDropsOnlyItsLink) {
    TempInstallation install;
    const std::string address = "lx:localhost:statusrouter";
    const std::string peer = PLEXARO_STATUS_PEER;
    auto path = [&](const std::string& name) { return install.Path(name).string(); };

    RouterThread router(address);
    ASSERT_TRUE(router.Loop().IsListening());
    ChildProcess provider(peer, {peer, "provider", address, "10", "21,22,23", "23", "6000", "77",
                                 "12", "25", "0", path("provider.dump")});
    ASSERT_TRUE(WaitUntil([&] { return router.Loop().Router().GetLinkedCount() == 1; }));
    ChildProcess first(peer, {peer, "subscriber", address, "21", "10", path("s21.dump")});
    ChildProcess second(peer, {peer, "subscriber", address, "22", "10", path("s22.dump")});
    ChildProcess victim(peer, {peer, "subscriber", address, "23", "10", path("s23.dump")});

    EXPECT_EQ(victim.Wait(c_deadline), 5);
    EXPECT_EQ(provider.Wait(c_deadline), 0);
    EXPECT_EQ(first.Wait(c_deadline), 0);
    EXPECT_EQ(second.Wait(c_deadline), 0);

    const std::string tree = ReadFile(path("provider.dump"));
    ASSERT_NE(tree.find("ItemMultiGroup"), std::string::npos);
    EXPECT_EQ(ReadFile(path("s21.dump")), tree);
    EXPECT_EQ(ReadFile(path("s22.dump")), tree);
    EXPECT_EQ(ReadFile(path("s23.dump")), "");

    // The provider's first three logon challenges carry the IDs 1, 2 and 3.
    std::set<std::string> challenges;
    for (const char* name : {"s21.dump.challenge", "s22.dump.challenge", "s23.dump.challenge"})
        challenges.insert(ReadFile(path(name)));
    EXPECT_EQ(challenges, (std::set<std::string>{"1", "2", "3"}));
}

}  // namespace
