#pragma once

// Helpers of the component failover tests: switching the process's environment between the
// installations of the two servers of a pair, writing a server's fault-tolerance settings, and
// a Kernel stand-in that tells a handler its server has gone live.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTesting/TempInstallation.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace plexaro::testing {

// Points PLEXARO_HOME, PLEXARO_REGISTRY and PLEXARO_RUN at `installation` (the handler
// processes started next run in it).
void UseInstallation(const TempInstallation& installation);

struct PairServerSettings {
    bool primary = true;
    std::uint32_t timeout_s = 30;
    // The port of pipe index 2 of handler slice 0 (the first pipe port is two below it).
    std::uint16_t partnerPipePort = 0;
    std::string partner = "127.0.0.1";
};
// Writes the server's fault-tolerance registry values into the current installation.
void WritePairServerSettings(const PairServerSettings& settings);

// Publishes handler "Pair" (ID 1, type word `type`) with component failover on and three pipe
// ports from base port 0, as both servers of a pair are configured.
void PublishComponentFailoverPair(FakeConfigServer& server, std::int32_t type);

// Accepts the handler's status-and-control link ("lx:localhost:kcep<ID>" of the current
// installation) and sends it the fault-tolerance activation as soon as it connects.
class FakeActivatingKernel {
public:
    explicit FakeActivatingKernel(std::int32_t handlerId);
    ~FakeActivatingKernel();
    FakeActivatingKernel(const FakeActivatingKernel&) = delete;
    FakeActivatingKernel& operator=(const FakeActivatingKernel&) = delete;

    bool Activated() const { return m_activated.load(); }

private:
    void Run(std::string address);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_activated{false};
    std::thread m_thread;
};

}  // namespace plexaro::testing
