#pragma once

// A configuration consumer for tests: connects to a provider address over a real socket on a
// thread of its own, subscribes as the Kernel or as a handler, and keeps every publish it
// receives, each replayed into a configuration of its own. It can also send raw bytes (a peer
// that talks nonsense). Every member may be called from the test's thread.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroTesting/LoopbackTcp.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cfgsrvtest {

using plexaro::testing::FreeTcpPort;

struct Publish {
    nvlcfg::PublishType type = nvlcfg::PublishImage;
    std::string text;                         // the transaction as text
    std::unique_ptr<nvlcfg::CConfig> config;  // the transaction applied to an empty config
    std::vector<std::pair<std::string, int32_t>> notifications;
};

class ConsumerPeer {
public:
    // Connects at once (waits for the outcome); throws std::runtime_error when it cannot.
    explicit ConsumerPeer(const std::string& address);
    ~ConsumerPeer();
    ConsumerPeer(const ConsumerPeer&) = delete;
    ConsumerPeer& operator=(const ConsumerPeer&) = delete;

    void Subscribe(nvlcfg::SubscrType type, const std::string& name);
    void Unsubscribe(nvlcfg::SubscrType type, const std::string& name);
    // Writes `bytes` to the link as they are.
    void SendRaw(const std::string& bytes);

    // Waits until `count` publishes have arrived; false at the time-out.
    bool WaitForPublishes(size_t count,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    size_t PublishCount() const;
    // The publish at `index` (valid while the peer lives).
    const Publish& At(size_t index) const;
    bool IsClosed() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cfgsrvtest
