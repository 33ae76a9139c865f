#pragma once

// The Status Tool side of a fake Kernel: it listens on a handler's "Kernel-StatusTool" address
// (from the runtime parameters, "lx:localhost:ksep<ID>") and on a client address where
// scripted Status Tool clients (FakeStatusToolClient.h) connect and name themselves with a
// hello, and routes the framed messages between them by recipient (core's test router).

#include <PlexaroTestPeers/FakeKernel.h>

namespace plexaro::testing {

class FakeStatusToolKernel : public FakeKernel {
public:
    // Listens at once; throws std::runtime_error when it cannot.
    explicit FakeStatusToolKernel(std::int32_t handlerId,
                                  std::string clientAddress = "lx:localhost:kstatustools");

    // Whether the handler's link has been accepted.
    bool WaitForHandler(std::chrono::milliseconds timeout) const {
        return WaitForHandlerConnections(1, timeout);
    }
};

}  // namespace plexaro::testing
