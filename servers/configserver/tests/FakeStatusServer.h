#pragma once

// A fake Status Server for tests: it connects to the Configuration Server's status address
// over the local channel on a thread of its own, relays what a Status Tool user or a server
// component would send (tagged with a source ID), and keeps what the Configuration Server sends
// back. Every member may be called from the test's thread.

#include <PlexaroCore/StatusLinkMsgs.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cfgsrvtest {

struct StatusCommand {
    int32_t recipient = 0;
    uint16_t controlId = 0;
    uint16_t option = 0;
    std::vector<uint64_t> target;
};

struct LogonResult {
    int32_t source = 0;
    bool accepted = false;
    bool fullAccess = false;
};

struct CommandResponse {
    int32_t source = 0;
    uint16_t controlId = 0;
    bool success = false;
};

class FakeStatusServer {
public:
    class Impl;

    // Connects to `address` (waits for the outcome); throws std::runtime_error when it cannot.
    explicit FakeStatusServer(const std::string& address);
    ~FakeStatusServer();
    FakeStatusServer(const FakeStatusServer&) = delete;
    FakeStatusServer& operator=(const FakeStatusServer&) = delete;

    // A Status Tool user's logon by challenge: logon, then the answer to the challenge made
    // from `password` (an empty password answers with nonsense). Waits for the result.
    LogonResult LogOn(int32_t source, const std::string& user, const std::string& password);
    // A server component announces itself as a status provider.
    void ProviderReady(int32_t source);
    void SendCommand(int32_t source, uint16_t controlId, uint16_t option,
                     const nvlstatus::ControlParams& params);
    void Subscribe(int32_t source, const std::vector<uint64_t>& path);
    void Unsubscribe(int32_t source, const std::vector<uint64_t>& path);
    // Status from a server component (the System Manager's items, say), built by `build`.
    void SendStatus(int32_t source, const std::function<void(nvlstatus::CStatusXact&)>& build);
    // Polls `done` (which may call the accessors below) until it holds; false at the time-out.
    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<StatusCommand> Commands() const;
    std::vector<CommandResponse> Responses() const;
    // (source, path, flag) of each subscription answer.
    std::vector<std::pair<std::vector<uint64_t>, bool>> SubscriptionAnswers() const;
    // (component source, path) of each subscription the Configuration Server asked for.
    std::vector<std::pair<int32_t, std::vector<uint64_t>>> SubscriptionsAsked() const;
    size_t StatusCount() const;
    // Each status transaction received, as text, in order of arrival (all sources together).
    std::vector<std::string> Statuses() const;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace cfgsrvtest
