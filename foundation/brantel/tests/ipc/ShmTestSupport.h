#pragma once

// Support for the shared-memory transport tests: a bounded event loop on the test's thread,
// recording sinks, unique endpoint names and a look at what is left in /dev/shm.

#include <unistd.h>

#include <stdexcept>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLWaitableTimer.h"

namespace shmtest {

using namespace std::chrono_literals;

// A port text no other test (or test process) uses; letters and digits only, so that it shows
// unchanged in the names of /dev/shm.
inline std::string UniquePort() {
    static std::atomic<int> counter{0};
    return "t" + std::to_string(getpid()) + "x" + std::to_string(counter++);
}

// The entries of /dev/shm whose names contain `token`.
inline std::vector<std::string> NamesLeft(const std::string& token) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string name = entry.path().filename().string();
        if (name.find(token) != std::string::npos) left.push_back(name);
    }
    return left;
}

// An event manager run on the calling thread until a condition holds or a limit passes.
class TestLoop : public btl::IBTLEventManagerSink {
public:
    TestLoop() : m_tick(false) {
        m_tick.Set(-10000, 2, false);  // every 2 ms
        m_manager.RegisterObject(&m_tick, this);
    }
    ~TestLoop() { m_manager.UnregisterObject(&m_tick); }

    btl::BTLEventManager& Manager() { return m_manager; }

    // Runs until `condition` holds (true) or `limit` passed (false).
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
        if (condition()) return true;
        m_condition = condition;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_manager.Run();
        m_condition = nullptr;
        return condition();
    }
    // Runs for `duration` whatever happens.
    void RunFor(std::chrono::milliseconds duration) {
        RunUntil([] { return false; }, duration);
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        // One stop per run: a quit left over would end the next Run at once.
        if (m_condition && (m_condition() || std::chrono::steady_clock::now() > m_deadline)) {
            m_condition = nullptr;
            m_manager.Stop();
        }
        return true;
    }

private:
    btl::BTLEventManager m_manager;
    btl::BTLWaitableTimer m_tick;
    std::function<bool()> m_condition;
    std::chrono::steady_clock::time_point m_deadline;
};

// Records the callbacks of one channel ("R", "W", "C") and, unless told otherwise, reads
// everything on each OnIpcIORead and OnIpcIOClose.
class IoRecorder : public btl::IBTLIpcIOSink {
public:
    explicit IoRecorder(btl::IBTLIpcIO* io = nullptr) : io(io) {}

    void OnIpcIORead() override {
        calls += "R";
        if (autoRead) Drain();
    }
    void OnIpcIOWrite() override { calls += "W"; }
    void OnIpcIOClose() override {
        calls += "C";
        if (autoRead) Drain();
        closed = true;
    }
    // Reads until the channel would block or closed; returns the last result.
    btl::IBTLIpcIO::IpcIOResult Drain() {
        unsigned char buffer[8192];
        for (;;) {
            uint64_t count = 0;
            const auto result = io->Read(buffer, sizeof buffer, count);
            lastRead = result;
            if (result != btl::IBTLIpcIO::eIpcIOSuccess) return result;
            received.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
        }
    }

    btl::IBTLIpcIO* io;
    bool autoRead = true;
    bool closed = false;
    std::string calls;
    std::string received;
    btl::IBTLIpcIO::IpcIOResult lastRead = btl::IBTLIpcIO::eIpcIOSuccess;
};

// Keeps what an acceptor or connector hands over.
class LinkSink : public btl::IBTLIpcAcceptorSink, public btl::IBTLIpcConnectorSink {
public:
    void OnIpcAccept(btl::IBTLIpcIO* io) override { accepted.emplace_back(io); }
    void OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* io) override {
        connected.emplace_back(io);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { ++failures; }

    std::vector<std::unique_ptr<btl::IBTLIpcIO>> accepted;
    std::vector<std::unique_ptr<btl::IBTLIpcIO>> connected;
    int failures = 0;
};

// One byte each way between parent and child, to order their steps.
class Baton {
public:
    Baton() {
        if (pipe(m_toParent) != 0 || pipe(m_toChild) != 0) throw std::runtime_error("pipe");
    }
    ~Baton() {
        for (int fd : {m_toParent[0], m_toParent[1], m_toChild[0], m_toChild[1]}) close(fd);
    }
    bool TellParent() { return write(m_toParent[1], "x", 1) == 1; }
    bool TellChild() { return write(m_toChild[1], "x", 1) == 1; }
    bool AwaitChild() {
        char c;
        return read(m_toParent[0], &c, 1) == 1;
    }
    bool AwaitParent() {
        char c;
        return read(m_toChild[0], &c, 1) == 1;
    }

private:
    int m_toParent[2];
    int m_toChild[2];
};

// One framed end of a link on a test loop: registers its channel with the loop and, when it
// goes, unregisters and closes it after its driver.
class FramedEnd : public btl::IBTLIpcMsgDriverExSink {
public:
    FramedEnd(TestLoop& loop, btl::IBTLIpcIO* io) : m_loop(loop), m_io(io) {
        m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
        m_loop.Manager().RegisterObject(io, io);
    }
    ~FramedEnd() override {
        m_loop.Manager().UnregisterObject(m_io.get());
        m_driver.reset();
        m_io->Close();
    }

    btl::BTLIpcMsgDriverEx& Driver() { return *m_driver; }
    btl::IBTLIpcIO* Io() { return m_io.get(); }

private:
    TestLoop& m_loop;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

// Connects to `address` and makes the client end, an `End` built on the test loop, the
// connected channel and `args`; null when no link came.
template <class End, class... Args>
std::unique_ptr<End> ConnectEnd(TestLoop& loop, const btl::BTLIpcAddress& address,
                                Args&&... args) {
    LinkSink links;
    std::unique_ptr<btl::IBTLIpcConnector> connector(
        btl::BTLIpcFactory::CreateConnector(address, false));
    if (!connector || !connector->Connect(address, &links)) return nullptr;
    loop.Manager().RegisterObject(connector.get(), connector.get());
    loop.RunUntil([&] { return !links.connected.empty(); });
    loop.Manager().UnregisterObject(connector.get());
    if (links.connected.empty()) return nullptr;
    return std::make_unique<End>(loop, links.connected.front().release(),
                                 std::forward<Args>(args)...);
}

}  // namespace shmtest
