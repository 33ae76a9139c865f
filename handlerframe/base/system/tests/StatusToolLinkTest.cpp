// The handler's Status Tool link through a fake Kernel: clients log on by challenge and get the
// data-model image, watch a record and receive its updates (one transaction addressed to every
// watcher), stop watching, and trace a record's sources and destinations. A refused client
// gets nothing, and an input handler feeds no records of its own.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/FakeStatusToolClient.h>
#include <PlexaroTestPeers/FakeStatusToolKernel.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTestPeers/TestUsers.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::FakeStatusToolClient;
using plexaro::testing::FakeStatusToolKernel;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;
using Mapping = FakeStatusToolClient::Mapping;

constexpr auto kSoon = 20s;
constexpr auto kReconnect = 45s;
constexpr std::int32_t kIn = 1;
constexpr std::int32_t kOut = 2;

class StatusToolLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            plexaro::testing::WriteTestUsers({{"viewer", {nvl::permissions::eRoleViewStatus}}}));

        plexaro::testing::SetConfigServerAddress(server.Address());
        plexaro::testing::SetHandlerLogLevel("In", 5);
        plexaro::testing::SetHandlerLogLevel("Out", 5);
        plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR", "GBP"}};
        quotes.sources = {{"S1", "In", "Prices"}};
        quotes.mappedFields = {{"BID", "S1", "BID"}};
        quotes.mappings = {{"EUR", "S1", "EUR="}, {"GBP", "S1", "GBP="}};
        server.SetHandlers({FakeHandler{"In", kIn, 1, {{"Prices", {"BID"}, {"EUR=", "GBP="}}}},
                            FakeHandler{"Out", kOut, 2, {quotes}}});
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
    }
    void TearDown() override {
        nvl::permissions::edit::CUserConfig::DestroyInstance();
        unsetenv("PLEXARO_TEST_FEED");
    }

    TempInstallation installation;
    FakeConfigServer server;
    std::filesystem::path feed = installation.Path("in.feed");
};

bool Answered(const FakeStatusToolClient& client, std::size_t count) {
    return client.WaitFor([&](const auto& c) { return c.SubscriptionResponses().size() >= count; },
                          kSoon);
}

TEST_F(StatusToolLink, ClientsWatchARecordAndTraceItsSourcesAndDestinations) {
    FakeKernelDataLinks links({kIn, kOut});
    FakeStatusToolKernel tools(kOut);
    FakeStatusToolKernel inTools(kIn, "lx:localhost:kstatustoolsin");
    auto in = std::make_unique<HandlerProcess>("ScriptInHand", kIn, "In");
    ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
    auto out = std::make_unique<HandlerProcess>("PrintOutHand", kOut, "Out");
    ASSERT_TRUE(tools.WaitForHandler(kSoon)) << out->Log();
    ASSERT_TRUE(links.WaitForLinkedCount(2, kSoon)) << out->Log();
    DropFile(feed, {"Prices EUR= BID 1.1", "Prices GBP= BID 1.1"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [1.1]", kReconnect)) << out->Log();

    FakeStatusToolClient first(tools.ClientAddress(), 1001, kOut, "viewer");
    FakeStatusToolClient second(tools.ClientAddress(), 1002, kOut, "viewer");
    FakeStatusToolClient stranger(tools.ClientAddress(), 1003, kOut, "stranger");
    for (auto* client : {&first, &second, &stranger}) {
        ASSERT_TRUE(client->WaitForLogonResult(kSoon)) << out->Log();
    }
    EXPECT_EQ(true, first.LogonResult());
    EXPECT_EQ(true, second.LogonResult());
    EXPECT_EQ(false, stranger.LogonResult());
    EXPECT_NE(first.Image().find("<Add RecordSet Quotes>"), std::string::npos) << first.Image();
    EXPECT_NE(first.Image().find("<Add Record EUR>"), std::string::npos) << first.Image();
    EXPECT_TRUE(out->WaitForLog("Status endpoint logon fail - unknown user [stranger].", kSoon));
    EXPECT_TRUE(
        out->WaitForLog("Written status tool data model initial image transaction in", kSoon, 2));

    // Watching: a record image with the current value, then the success answer.
    first.SubscribeRecord("Out", "Quotes", "EUR", true);
    second.SubscribeRecord("Out", "Quotes", "EUR", true);
    stranger.SubscribeRecord("Out", "Quotes", "EUR", true);
    ASSERT_TRUE(Answered(first, 1)) << out->Log();
    ASSERT_TRUE(Answered(second, 1)) << out->Log();
    for (auto* client : {&first, &second}) {
        const auto answer = client->SubscriptionResponses().at(0);
        EXPECT_TRUE(answer.open && answer.success) << answer.message;
        ASSERT_EQ(1u, client->Transactions().size());
        EXPECT_NE(client->Transactions()[0].find("\"1.1\""), std::string::npos)
            << client->Transactions()[0];
    }

    // One update reaches both watchers, once each; an unwatched record reaches nobody.
    DropFile(feed, {"Prices EUR= BID 2.2"});
    ASSERT_TRUE(
        first.WaitFor([](const auto& c) { return c.CountTransactionsWith("\"2.2\"") > 0; }, kSoon))
        << out->Log();
    ASSERT_TRUE(second.WaitFor([](const auto& c) { return c.CountTransactionsWith("\"2.2\"") > 0; },
                               kSoon));
    DropFile(feed, {"Prices GBP= BID 3.3", "Prices EUR= BID 4.4"});
    ASSERT_TRUE(
        first.WaitFor([](const auto& c) { return c.CountTransactionsWith("\"4.4\"") > 0; }, kSoon))
        << out->Log();
    ASSERT_TRUE(second.WaitFor([](const auto& c) { return c.CountTransactionsWith("\"4.4\"") > 0; },
                               kSoon));
    for (auto* client : {&first, &second}) {
        EXPECT_EQ(1u, client->CountTransactionsWith("\"2.2\""));
        EXPECT_EQ(0u, client->CountTransactionsWith("\"3.3\""));
        EXPECT_EQ(3u, client->Transactions().size());
    }

    // A record that does not exist: a negative answer naming it, and the warning.
    first.SubscribeRecord("Out", "Quotes", "NoSuchRecord", true);
    ASSERT_TRUE(Answered(first, 2));
    const auto refused = first.SubscriptionResponses().at(1);
    EXPECT_FALSE(refused.success);
    EXPECT_NE(refused.message.find("NoSuchRecord"), std::string::npos) << refused.message;
    EXPECT_TRUE(
        out->WaitForLog("Failed to open subscription to handler [Out], record set "
                        "[Quotes], record [NoSuchRecord] for status tool ID 1001",
                        kSoon));

    // The second client stops watching: no image, and the first keeps receiving alone.
    second.SubscribeRecord("Out", "Quotes", "EUR", false);
    ASSERT_TRUE(Answered(second, 2));
    EXPECT_FALSE(second.SubscriptionResponses().at(1).open);
    EXPECT_TRUE(second.SubscriptionResponses().at(1).success);
    DropFile(feed, {"Prices EUR= BID 5.5"});
    ASSERT_TRUE(
        first.WaitFor([](const auto& c) { return c.CountTransactionsWith("\"5.5\"") > 0; }, kSoon));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(3u, second.Transactions().size());

    // Sources and destinations of the mapped record.
    first.RequestSources("Out", "Quotes", "EUR");
    first.RequestDestinations("In", "Prices", "EUR=");
    first.RequestSources("Out", "NoSuchSet", "EUR");
    stranger.RequestSources("Out", "Quotes", "EUR");
    ASSERT_TRUE(first.WaitFor([](const auto& c) { return c.SourceResponses().size() == 2; }, kSoon))
        << out->Log();
    ASSERT_TRUE(
        first.WaitFor([](const auto& c) { return c.DestinationResponses().size() == 1; }, kSoon));
    EXPECT_EQ((std::vector<Mapping>{{"In", "Prices", "EUR=", "BID", "BID"}}),
              first.SourceResponses()[0]);
    EXPECT_EQ((std::vector<Mapping>{{"Out", "Quotes", "EUR", "BID", "BID"}}),
              first.DestinationResponses()[0]);
    EXPECT_TRUE(first.SourceResponses()[1].empty());
    EXPECT_TRUE(out->WaitForLog("Status Tool endpoint OnRecordSourceRequest failed - ", kSoon));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(stranger.SourceResponses().empty());
    EXPECT_TRUE(stranger.SubscriptionResponses().empty());
    EXPECT_TRUE(stranger.Image().empty());

    // An input handler feeds no records of its own.
    ASSERT_TRUE(inTools.WaitForHandler(kSoon)) << in->Log();
    FakeStatusToolClient inClient(inTools.ClientAddress(), 1004, kIn, "viewer");
    ASSERT_TRUE(inClient.WaitForLogonResult(kSoon)) << in->Log();
    inClient.RequestDestinations("In", "Prices", "EUR=");
    ASSERT_TRUE(inClient.WaitFor([](const auto& c) { return c.DestinationResponses().size() == 1; },
                                 kSoon));
    EXPECT_TRUE(inClient.DestinationResponses()[0].empty());

    ASSERT_TRUE(out->SendStop(5000));
    EXPECT_EQ(0, out->Wait(kSoon));
    ASSERT_TRUE(in->SendStop(5000));
    EXPECT_EQ(0, in->Wait(kSoon));
}

}  // namespace
