#pragma once

// stssvr::CInfraStatusRelay: the Status Server's switch between the status links of
// the server processes (System Manager, Kernel, Configuration Server). It connects to each
// server's status address as a client, keeps the link up (a new attempt each second while it is
// down), and routes what the servers send each other without decoding it: a framed message
// from server S to recipient R is written to R's link as the body R reads, led by S's reserved
// source identifier; a message to every recipient (-1) goes to every other connected server.
// Messages for a recipient that is not a connected server are dropped.
//
// When a server's link comes up it is told which other servers are there (their ready
// messages as subscriber and provider); when it goes down the others are told that its
// source has disconnected, so they end its subscriptions.
//
// Routing allocates nothing per message once the largest message has been seen. A message that
// does not parse drops the link it came from (with an error line); it is reconnected.
// Threads: everything on the thread of the event manager given to the constructor.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace btl {
class BTLEventManager;
}
namespace nvlipcrt {
class CKernelRoutingMsg;
}

namespace stssvr {

class CInfraStatusRelay {
public:
    // The event manager is borrowed and must outlive the relay.
    explicit CInfraStatusRelay(btl::BTLEventManager& eventManager);
    CInfraStatusRelay(const CInfraStatusRelay&) = delete;
    CInfraStatusRelay& operator=(const CInfraStatusRelay&) = delete;
    // Closes every link.
    ~CInfraStatusRelay();

    // Adds the link to the server known by the reserved source identifier `source`, at
    // `address`, and makes a first connection attempt. A second link for one source throws.
    void AddServer(std::int32_t source, const std::string& name, const std::string& address);
    // From the owner's one-second timer: reconnects links that are down.
    void OnTimer();

    bool IsConnected(std::int32_t source) const;
    // Messages routed since construction (each copy written counts once).
    std::uint64_t GetRoutedCount() const { return m_routed; }

    class Link;

private:
    friend class Link;
    void OnLinkUp(Link& link);
    void OnLinkDown(Link& link);
    void Route(Link& from, nvlipcrt::CKernelRoutingMsg& message);

    btl::BTLEventManager& m_eventManager;
    std::map<std::int32_t, std::unique_ptr<Link>> m_links;
    std::uint64_t m_routed = 0;
};

}  // namespace stssvr
