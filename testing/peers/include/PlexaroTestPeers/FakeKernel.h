#pragma once

// A fake Kernel for handler tests: it listens on a handler's status-and-control address
// ("lx:localhost:kcep<ID>"), or another of the handler's Kernel addresses, and on a client address where scripted status clients connect and
// name themselves with a hello; it routes the framed messages between them by recipient (core's
// test router). Closing it (StopListening) drops every link, as a Kernel that dies would.
//
// It runs on a thread of its own; every public member may be called from the test's thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace plexaro::testing {

class FakeKernel {
public:
    // Listens at once; throws std::runtime_error when it cannot.
    FakeKernel(std::int32_t handlerId, std::string clientAddress = "lx:localhost:kstatusclients");
    // The same on another of the handler's Kernel addresses.
    FakeKernel(std::int32_t handlerId, std::string clientAddress, std::string handlerAddress);
    ~FakeKernel();
    FakeKernel(const FakeKernel&) = delete;
    FakeKernel& operator=(const FakeKernel&) = delete;

    const std::string& ClientAddress() const;
    void StopListening();
    void StartListening();
    // Handler links accepted so far.
    std::size_t HandlerConnections() const;
    bool WaitForHandlerConnections(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
