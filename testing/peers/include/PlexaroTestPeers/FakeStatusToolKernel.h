#pragma once

// The Status Tool side of a fake Kernel: it listens on a handler's "Kernel-StatusTool" address
// (from the runtime parameters, "lx:localhost:ksep<ID>") and on a client address where
// scripted Status Tool clients (FakeStatusToolClient.h) connect and name themselves with a
// hello, and routes the framed messages between them by recipient (core's test router).
//
// It runs on a thread of its own; every public member may be called from the test's thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace plexaro::testing {

class FakeStatusToolKernel {
public:
    // Listens at once; throws std::runtime_error when it cannot.
    explicit FakeStatusToolKernel(std::int32_t handlerId,
                                  std::string clientAddress = "lx:localhost:kstatustools");
    ~FakeStatusToolKernel();
    FakeStatusToolKernel(const FakeStatusToolKernel&) = delete;
    FakeStatusToolKernel& operator=(const FakeStatusToolKernel&) = delete;

    const std::string& ClientAddress() const;
    // Whether the handler's link has been accepted.
    bool WaitForHandler(std::chrono::milliseconds timeout) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
