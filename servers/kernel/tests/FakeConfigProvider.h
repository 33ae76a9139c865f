#pragma once

// A stand-in for the Configuration Server's provider side: listens on a loopback TCP port of
// its own, takes subscriptions and answers each Kernel subscription with the image the test
// set. Runs its own event loop on a thread of its own; every call is safe from the test thread.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcIO.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroTesting/LoopbackTcp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kerneltest {

// A handler of the published image.
struct HandlerEntry {
    std::string name;
    int32_t id;
    std::string handlerClass;
    int32_t type = 1;
};

// Builds the image transaction the Configuration Server sends the Kernel.
void BuildImage(const std::vector<HandlerEntry>& handlers, nvlcfg::CConfigXact& xact);

using plexaro::testing::FreeTcpPort;

// Points the Kernel's status data and status control listeners (registry values of the
// Kernel's key) at free loopback ports, so that Kernels of tests side by side do not meet on
// the default ports. Construct it after the test's installation root.
struct PrivateStatusAddresses {
    PrivateStatusAddresses();
    uint16_t dataPort;
    uint16_t controlPort;
};

class FakeConfigProvider : public btl::IBTLIpcAcceptorSink {
public:
    // Listens on tcp:localhost:`port`.
    explicit FakeConfigProvider(uint16_t port);
    ~FakeConfigProvider();

    // The image sent on each later subscription.
    void SetImage(const std::vector<HandlerEntry>& handlers);
    // Sends an update to every subscribed Kernel.
    void PublishUpdate(const std::function<void(nvlcfg::CConfigXact&)>& build);
    // Answers the next subscriptions with the incorrect-version message only.
    void AnswerWithIncorrectVersion() { m_incorrectVersion = true; }
    // Number of Kernel subscriptions taken so far.
    int Subscriptions();

    void OnIpcAccept(btl::IBTLIpcIO* io) override;

private:
    class CLink;
    class CWorkQueue;
    void RunOnLoop(std::function<void()> work);

    btl::BTLEventManager m_events;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    std::unique_ptr<CWorkQueue> m_queue;
    std::vector<std::unique_ptr<CLink>> m_links;
    std::mutex m_mutex;
    std::vector<HandlerEntry> m_image;
    int m_subscriptions = 0;
    std::atomic<bool> m_incorrectVersion{false};
    std::thread m_thread;
};

}  // namespace kerneltest
