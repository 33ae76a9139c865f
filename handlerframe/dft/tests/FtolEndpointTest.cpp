// The data fault-tolerance connection over real loopback sockets: the primary connects, the
// secondary accepts only its partner, messages flow both ways through the endpoints, and sends
// without a connection fail quietly.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcSocket.h>
#include <HandlerFrame/FtolEndpoint.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using plexaro::testing::LogCapture;

struct RecordingManager : ovrel::IFtolEndpointSink {
    void OnConnected(bool connected) override {
        Add(connected ? "connected" : "disconnected");
        if (onConnected) onConnected();
    }
    void OnWriteReady() override {}
    void CreateUpdateTag(ovrel::TagDataPtr&) override {}
    void OnUpdateTag(const std::string&, const std::string&, const ovrel::TagDataPtr&,
                     std::int32_t) override {}
    void OnFeedbackACK(const std::string& set, const std::string& rec, std::int32_t seq) override {
        Add("ack " + set + "/" + rec + " " + std::to_string(seq));
    }
    void OnFeedbackThrottle(const std::string& set, const std::string& rec,
                            std::int32_t seq) override {
        Add("throttle " + set + "/" + rec + " " + std::to_string(seq));
    }
    void OnFeedbackNAK(const std::string&, const std::string&, std::int32_t) override {}
    void OnData(std::int32_t type, nvldata::CDataXact&, std::uint32_t) override {
        Add("data " + std::to_string(type));
    }
    void OnImageRequest(const std::string& set, const std::string& rec) override {
        Add("image " + set + "/" + rec);
    }
    void OnImageClearRequest() override { Add("clear"); }

    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        count.store(events.size());
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::function<void()> onConnected;
    std::mutex mutex;
    std::vector<std::string> events;
    std::atomic<size_t> count{0};
};

// Runs the loop until `done` holds or 10 s pass.
void RunUntil(btl::BTLEventManager& events, const std::function<bool()>& done) {
    std::thread stopper([&] {
        for (int i = 0; i < 200 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        events.Stop();
    });
    events.Run();
    stopper.join();
}

btl::BTLIpcAddress LoopbackAnyPort() {
    return btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0");
}

std::string BoundPort(ovrel::CFtolConnection& secondary) {
    auto* listener =
        dynamic_cast<btl::BTLIpcSocketAcceptor*>(secondary.GetAcceptor()->GetIpcAcceptor());
    EXPECT_NE(nullptr, listener);
    return listener == nullptr ? "0" : std::to_string(listener->GetBoundPort());
}

TEST(FtolEndpoint, PrimaryConnectsAndMessagesFlowBothWays) {
    LogCapture log;
    btl::BTLEventManager events;
    RecordingManager primaryManager, secondaryManager;
    ovrel::CFtolConnection secondary(
        ovrel::CFtolConnection::eAcceptor, ovrel::c_szFtolConnectionName, &events,
        LoopbackAnyPort(), {&secondaryManager, true, ovrel::ResolvePartnerAddresses("localhost")});
    ASSERT_EQ(TSingleClientAcceptor<ovrel::CFtolEndpoint>::eListening,
              secondary.GetAcceptor()->GetState());

    std::unique_ptr<ovrel::CFtolConnection> primary;
    primaryManager.onConnected = [&] {
        ovrel::CFtolEndpoint* endpoint = primary->Endpoint();
        endpoint->SendImageClearRequest();
        nvldata::CDataXact xact;
        endpoint->SendData(6, xact, 0);
        endpoint->SendImageRequest("RS", "");
    };
    primary = std::make_unique<ovrel::CFtolConnection>(
        ovrel::CFtolConnection::eConnector, ovrel::c_szFtolConnectionName, &events,
        btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", BoundPort(secondary)),
        ovrel::CFtolEndpointParams{&primaryManager, false, {}});

    RunUntil(events, [&] { return secondaryManager.count.load() >= 4; });
    EXPECT_EQ((std::vector<std::string>{"connected", "clear", "data 6", "image RS/"}),
              secondaryManager.Events());
    EXPECT_TRUE(secondary.Endpoint()->IsInitialised());

    secondary.Endpoint()->SendFeedbackACK("RS", "R1", 5);
    secondary.Endpoint()->SendFeedbackThrottle("RS", "R1", 6);
    RunUntil(events, [&] { return primaryManager.count.load() >= 3; });
    EXPECT_EQ((std::vector<std::string>{"connected", "ack RS/R1 5", "throttle RS/R1 6"}),
              primaryManager.Events());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_DEBUG,
                           "Data fault-tolerant endpoint RECV feedback ACK for record set [RS], "
                           "record [R1] with seq num [5]"));
    EXPECT_EQ(0, log.Count(btl::LOG_LEVEL_ERROR, ""));
}

TEST(FtolEndpoint, TheSecondaryRefusesAPeerThatIsNotThePartner) {
    LogCapture log;
    btl::BTLEventManager events;
    RecordingManager primaryManager, secondaryManager;
    ovrel::CFtolConnection secondary(ovrel::CFtolConnection::eAcceptor,
                                     ovrel::c_szFtolConnectionName, &events, LoopbackAnyPort(),
                                     {&secondaryManager, true, {"192.0.2.7"}});
    ovrel::CFtolConnection primary(
        ovrel::CFtolConnection::eConnector, ovrel::c_szFtolConnectionName, &events,
        btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", BoundPort(secondary)),
        {&primaryManager, false, {}});

    RunUntil(events, [&] {
        return log.Count(btl::LOG_LEVEL_WARN,
                         "Connection [Data fault-tolerant connection] has "
                         "been closed.  Reconnection") > 0;
    });
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "OVREL: Data fault-tolerant connection refused from [127.0.0.1]"));
    EXPECT_TRUE(secondaryManager.Events().empty());
    EXPECT_EQ(TSingleClientAcceptor<ovrel::CFtolEndpoint>::eIdle,
              secondary.GetAcceptor()->GetState());
    EXPECT_THROW(secondary.Endpoint(), CClientConnectorDisconnectedException);
    secondary.OnTimer();
    EXPECT_EQ(TSingleClientAcceptor<ovrel::CFtolEndpoint>::eListening,
              secondary.GetAcceptor()->GetState());
}

// A handler without a pipe address: the connector cannot be made, once, and never retries.
TEST(FtolEndpoint, NoPipeAddressFailsOnceForGood) {
    LogCapture log;
    btl::BTLEventManager events;
    RecordingManager manager;
    ovrel::CFtolConnection primary(ovrel::CFtolConnection::eConnector,
                                   ovrel::c_szFtolConnectionName, &events, btl::BTLIpcAddress(),
                                   {&manager, false, {}});
    primary.OnTimer();
    primary.OnTimer();
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "Connection [Data fault-tolerant connection] unable to create "
                           "connector for address ["));
    EXPECT_THROW(primary.Endpoint(), CClientConnectorDisconnectedException);
}

}  // namespace
