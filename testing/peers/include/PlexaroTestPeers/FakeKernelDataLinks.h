#pragma once

// The data side of a fake Kernel: it listens on the Kernel-Handler data address of each given
// handler (from the runtime parameters, "lx:localhost:kdep<ID>") and routes the framed
// messages between those links as the Kernel does: each message goes to its recipients (to
// every other linked handler when it names none, as a HandlerReady broadcast does), led by the
// sender's ID. When a handler's link closes, every other linked handler is sent the
// peer-disconnected message from that handler.
//
// It runs on a thread of its own; every public member may be called from the test's thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plexaro::testing {

class FakeKernelDataLinks {
public:
    // The address the fake Kernel listens on for a handler ID.
    using AddressOf = std::string (*)(std::int32_t handlerId);

    // Listens at once; throws std::runtime_error when it cannot. `addressOf` (default: the
    // Kernel-Handler data address) lets it serve another routed link of the Kernel, such as
    // the Ovrel feedback link.
    explicit FakeKernelDataLinks(std::vector<std::int32_t> handlerIds,
                                 AddressOf addressOf = nullptr);
    ~FakeKernelDataLinks();
    FakeKernelDataLinks(const FakeKernelDataLinks&) = delete;
    FakeKernelDataLinks& operator=(const FakeKernelDataLinks&) = delete;

    // Handlers whose data link is up now.
    std::size_t LinkedCount() const;
    bool WaitForLinkedCount(std::size_t count, std::chrono::milliseconds timeout) const;
    // Copies delivered so far (peer-disconnected messages included).
    std::uint64_t DeliveredCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
