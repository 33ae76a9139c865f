// The listening side of the fault-tolerance pipe over a real loopback socket: a client that is
// not the partner server is refused (and the pipe listens again); the partner is served.

#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcSocket.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "FtolEndpoint.h"

namespace {

using Acceptor = TSingleClientAcceptor<looptest::CFtolEndpoint>;

// Connects a plain client to the acceptor's port and runs the event loop for a moment; returns
// whether the client saw its link closed by the far side.
bool ConnectAndRun(btl::BTLEventManager& events, Acceptor& acceptor) {
    auto* listener = dynamic_cast<btl::BTLIpcSocketAcceptor*>(acceptor.GetIpcAcceptor());
    EXPECT_NE(nullptr, listener);
    if (listener == nullptr) return false;
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener->GetBoundPort());
    EXPECT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        events.Stop();
    });
    events.Run();
    stopper.join();
    timeval wait{0, 200000};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char byte = 0;
    const bool closed = recv(client, &byte, 1, 0) == 0;
    close(client);
    return closed;
}

TEST(FtolPartnerCheck, AClientThatIsNotThePartnerIsRefused) {
    plexaro::testing::LogCapture log;
    btl::BTLEventManager events;
    looptest::CFtolEndpointParams params;
    params.partnerAddresses = {"192.0.2.7"};
    Acceptor acceptor("Ftol Pipe", &events,
                      btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0"),
                      params);
    EXPECT_TRUE(ConnectAndRun(events, acceptor));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "Fault-tolerance pipe refused a connection from [127.0.0.1]"));
    EXPECT_EQ(Acceptor::eIdle, acceptor.GetState());
    acceptor.Listen();
    EXPECT_EQ(Acceptor::eListening, acceptor.GetState());
}

TEST(FtolPartnerCheck, ThePartnerIsServed) {
    plexaro::testing::LogCapture log;
    btl::BTLEventManager events;
    looptest::CFtolEndpointParams params;
    params.partnerAddresses = looptest::ResolveIPv4("localhost");
    Acceptor acceptor("Ftol Pipe", &events,
                      btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, "127.0.0.1", "0"),
                      params);
    EXPECT_FALSE(ConnectAndRun(events, acceptor));
    EXPECT_EQ(0, log.Count(btl::LOG_LEVEL_ERROR, "refused"));
    EXPECT_EQ(Acceptor::eConnected, acceptor.GetState());
}

}  // namespace
