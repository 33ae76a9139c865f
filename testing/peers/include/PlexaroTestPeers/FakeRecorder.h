#pragma once

// A recorder that plays a server which handlers only write to: the Status Server's logging
// link ("lx:localhost:stsvrlog") or the audit server ("lx:localhost:auditsrv"). It listens on
// the local address in the test's run folder, accepts any number of clients and records every
// message they send. Log messages (kind eLog) are decoded into their source and text.
//
// It runs on a thread of its own; every public member may be called from the test's thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plexaro::testing {

struct RecordedMessage {
    std::uint32_t msgId = 0;
    std::string source;  // log messages: the sending process
    std::string text;    // log messages: the entry's text
    std::int32_t level = 0;
};

class FakeRecorder {
public:
    enum EKind { eLog, eRaw };

    // Listens at once on `address`; throws std::runtime_error when it cannot.
    FakeRecorder(const std::string& address, EKind kind);
    ~FakeRecorder();
    FakeRecorder(const FakeRecorder&) = delete;
    FakeRecorder& operator=(const FakeRecorder&) = delete;

    // Drops every client and stops listening; StartListening listens again.
    void StopListening();
    void StartListening();

    std::vector<RecordedMessage> Messages() const;
    // Connections accepted so far.
    std::size_t Connections() const;
    bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until a recorded message's text holds `text`; false at the time-out.
    bool WaitForText(const std::string& text, std::chrono::milliseconds timeout) const;
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plexaro::testing
