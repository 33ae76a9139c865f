#pragma once

// A fake Configuration Server for tests of handler programs. It listens on a loopback TCP port
// chosen by the kernel (write Address() to the handler's "ServerListenOn"), answers every
// subscription with a publish of the initial image built from its handler descriptions, pushes
// dynamic transactions on demand and can restart (drop every link, listen again on the same
// port).
//
// It runs on a thread of its own with its own event loop; every public member may be called
// from the test's thread and waits until the server thread has done the work.

#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/ConfigXact.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plexaro::testing {

struct FakeRecordSet {
    std::string name;
    std::vector<std::string> fields;
    std::vector<std::string> records;
};

struct FakeHandler {
    std::string name;
    std::int32_t id = 0;
    std::int32_t type = 2;
    std::vector<FakeRecordSet> recordSets;
};

// Writes `handler` into `xact` as an added handler with its record sets, fields and records.
void WriteHandlerImage(const FakeHandler& handler, nvlcfg::CConfigXact& xact);

class FakeConfigServer {
public:
    // Starts listening at once. Throws std::runtime_error when it cannot listen.
    FakeConfigServer();
    ~FakeConfigServer();
    FakeConfigServer(const FakeConfigServer&) = delete;
    FakeConfigServer& operator=(const FakeConfigServer&) = delete;

    // "tcp:127.0.0.1:<port>".
    std::string Address() const;
    std::uint16_t Port() const;

    // The handlers whose image answers a subscription (with the subscriber's name: that
    // handler only; unknown names get an empty image).
    void SetHandlers(std::vector<FakeHandler> handlers);
    // Publishes a transaction built by `build` to every subscriber (type 1 unless given).
    void Publish(const std::function<void(nvlcfg::CConfigXact&)>& build,
                 nvlcfg::PublishType type = nvlcfg::PublishUpdate,
                 const nvlcfg::CImageNotificationList* notifications = nullptr);
    // Sends every subscriber a well-framed message `msgId` whose body is `body` as it is (a
    // peer that talks nonsense).
    void SendMalformed(std::uint32_t msgId, const std::string& body);
    // Drops every link and stops listening; the port stays the server's.
    void StopListening();
    // Listens again on the same port.
    void StartListening();
    // StopListening, then StartListening.
    void Restart();

    // Subscriptions received so far (names in order).
    std::vector<std::string> Subscriptions() const;
    // Waits until `count` subscriptions have arrived; false at the time-out.
    bool WaitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
