#pragma once

// A manual loop for the two-process tests of the configuration links: listen on an address,
// accept connections one at a time, pump one connection until a condition holds, and the
// line files the peer program writes. Everything runs on the calling thread.

#include <PlexaroCoreTesting/XactPipeline.h>

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLKernelObject.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nvlcfg::testing {

class CTestListener : public btl::IBTLIpcAcceptorSink {
public:
    explicit CTestListener(const std::string& address)
        : m_acceptor(btl::BTLIpcFactory::CreateAcceptor(btl::BTLIpcAddress(address), false)) {
        m_listening = m_acceptor && m_acceptor->Listen(btl::BTLIpcAddress(address), this);
    }
    ~CTestListener() {
        if (m_acceptor) m_acceptor->Close();
    }
    bool IsListening() const { return m_listening; }
    btl::IBTLIpcAcceptor& Acceptor() { return *m_acceptor; }

    // The next accepted connection, or null when none came in time.
    std::unique_ptr<btl::IBTLIpcIO> Accept(std::uint32_t timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!m_accepted && std::chrono::steady_clock::now() < deadline) {
            if (btl::WaitForObject(*m_acceptor, 100) == btl::kWaitObject0) {
                m_acceptor->OnObjectSignalled(m_acceptor.get());
            }
        }
        return std::move(m_accepted);
    }

    void OnIpcAccept(btl::IBTLIpcIO* io) override { m_accepted.reset(io); }

private:
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    std::unique_ptr<btl::IBTLIpcIO> m_accepted;
    bool m_listening = false;
};

// Pumps the connection until `done` holds, the connection closes or time runs out; true when
// `done` held.
inline bool PumpUntil(btl::IBTLIpcIO& io, const std::function<bool()>& done,
                      std::uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A connection that reports itself closed may still deliver the bytes that came with the
    // close and then the close itself: give it a few more turns.
    int turnsAfterClose = 0;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!nvldata::testing::PumpIo(io, 50) && ++turnsAfterClose > 20) return done();
    }
    return true;
}

// Pumps several connections in turn until `done` holds or time runs out; true when it held.
// Closed connections get a few more turns (to deliver their close), then are skipped.
inline bool PumpAllUntil(const std::vector<btl::IBTLIpcIO*>& ios, const std::function<bool()>& done,
                         std::uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<int> turnsAfterClose(ios.size(), 0);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        bool any = false;
        for (std::size_t k = 0; k < ios.size(); ++k) {
            if (!ios[k]->IsOpen() && ++turnsAfterClose[k] > 20) continue;
            any = true;
            nvldata::testing::PumpIo(*ios[k], 10);
        }
        if (!any) return done();
    }
    return true;
}

inline void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace nvlcfg::testing
