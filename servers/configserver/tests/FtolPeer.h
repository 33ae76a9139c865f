#pragma once

// A stand-in for the partner Configuration Server of a fault-tolerant pair: connects to a
// server's partner port over a real socket on a thread of its own, speaks the pair protocol
// and keeps what it receives. Every member may be called from the test's thread.

#include <PlexaroCore/ConfigXact.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cfgsrvtest {

struct FtolReceived {
    int requestActiveConfig = 0;
    // ActiveConfiguration: (message ID, comment, transaction as text).
    struct Active {
        int32_t id = 0;
        std::string comment;
        std::string xactText;
    };
    std::vector<Active> active;
    std::vector<int32_t> acks;
    std::vector<std::pair<int32_t, std::string>> naks;
    struct Scheduled {
        int64_t applyTime = 0;
        std::string user;
        bool noScheduled = false;
        size_t operations = 0;
    };
    std::vector<Scheduled> scheduled;
    std::vector<std::string> serverInfos;  // FtolSendServerInfo texts
    int ackServerInfo = 0;
    bool closed = false;
};

class FtolPeer {
public:
    // Connects to `address` (waits for the outcome); throws std::runtime_error when it cannot.
    explicit FtolPeer(const std::string& address);
    ~FtolPeer();
    FtolPeer(const FtolPeer&) = delete;
    FtolPeer& operator=(const FtolPeer&) = delete;

    // Each runs on the peer's thread and returns once sent.
    int32_t SendActiveConfiguration(const nvlcfg::CConfigXact& xact, const std::string& text);
    void RequestActiveConfig();
    void RequestServerInfo(const std::string& text);
    void SendServerInfo(const std::string& text);

    // Polls `done` against what has arrived until it holds; false at the time-out.
    bool WaitFor(const std::function<bool(const FtolReceived&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    FtolReceived Received() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cfgsrvtest
