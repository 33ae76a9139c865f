#pragma once

// A scripted status client: connects to a fake Kernel's client address, names itself with a
// hello, tells the handler it is ready, logs on as `user` (answering the challenge from the
// user entry held by this process's user configuration), and, once accepted, subscribes to the
// handler's item at `subscribePath` (without the two leading identifiers 1 and 2). It records
// the logon result and the last value of every item it is sent, by dotted address.
//
// It runs on a thread of its own; every public member may be called from the test's thread.

#include <PlexaroCore/StatusLinkMsgs.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plexaro::testing {

class FakeStatusClient {
public:
    FakeStatusClient(const std::string& kernelAddress, std::int32_t clientId,
                     std::int32_t handlerId, std::string user,
                     std::vector<std::uint64_t> subscribePath);
    ~FakeStatusClient();
    FakeStatusClient(const FakeStatusClient&) = delete;
    FakeStatusClient& operator=(const FakeStatusClient&) = delete;

    // Empty until the handler answered the logon; then whether it accepted it.
    std::optional<bool> LogonResult() const;
    bool WaitForLogonResult(std::chrono::milliseconds timeout) const;
    // The last value sent for the item at "1.2.<handler>...", as text; empty when none.
    std::string Value(const std::string& dottedAddress) const;
    // Waits until the item's value satisfies `wanted`.
    bool WaitForValue(const std::string& dottedAddress, const std::string& wanted,
                      std::chrono::milliseconds timeout) const;
    // Status transactions received.
    std::size_t Transactions() const;
    // Sends a command to the item at `path` below the handler (the handler's ID first; the
    // two leading identifiers 1 and 2 are added), naming record set `recordSet` (negative:
    // none) and record `record` (empty: none). Sent from the client's thread, in call order.
    void SendCommand(std::uint16_t controlId, std::uint16_t commandId,
                     std::vector<std::uint64_t> path, nvlstatus::ControlParams params = {},
                     std::int32_t recordSet = -1, std::string record = {});

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
