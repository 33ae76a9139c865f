#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLFdWatch.h"
#include "Brantel/BTLWaitableTimer.h"

namespace {

// One end of a socket pair, driven by an event manager the way a transport channel is.
struct End : btl::IBTLKernelObject, btl::IBTLEventManagerSink {
    int fd = -1;
    btl::BTLFdWatch watch;
    std::string received;
    std::vector<uint32_t> signals;
    std::function<void(End&, uint32_t)> onSignal;

    btl::HANDLE GetHandle() const override { return watch.GetHandle(); }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        const uint32_t ready = watch.Ready();
        signals.push_back(ready);
        if (ready & btl::BTLFdWatch::kReadable) {
            char buffer[65536];
            for (;;) {
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                received.append(buffer, static_cast<size_t>(n));
            }
        }
        if (onSignal) onSignal(*this, ready);
        return true;
    }
    // Writes until the socket would block; returns the bytes written.
    size_t Flood() {
        static const std::string chunk(4096, 'x');
        size_t total = 0;
        for (;;) {
            const ssize_t n = write(fd, chunk.data(), chunk.size());
            if (n < 0) {
                EXPECT_EQ(errno, EAGAIN);
                return total;
            }
            total += static_cast<size_t>(n);
        }
    }
};

struct Quit : btl::IBTLEventManagerSink {
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        btl::PostQuitMessage(1);
        return false;
    }
};

TEST(BTLFdWatch, WriteReadinessOnlyWhileArmed) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    End a, b;
    a.fd = pair[0];
    b.fd = pair[1];
    ASSERT_TRUE(a.watch.Watch(a.fd));
    ASSERT_TRUE(b.watch.Watch(b.fd));

    btl::BTLEventManager manager;
    ASSERT_TRUE(manager.RegisterObject(&a, &a));
    ASSERT_TRUE(manager.RegisterObject(&b, &b));

    // Writable but not armed: nobody is called; the safety timer ends the loop.
    btl::BTLWaitableTimer safety;
    Quit quit;
    ASSERT_TRUE(manager.RegisterObject(&safety, &quit));
    safety.Set(-100 * 10000, 0, false);
    EXPECT_EQ(manager.Run(), 1);
    EXPECT_TRUE(a.signals.empty());
    EXPECT_TRUE(b.signals.empty());

    // b fills the socket and arms; a drains it; b hears of the room exactly then.
    const size_t flooded = b.Flood();
    ASSERT_GT(flooded, 0u);
    ASSERT_TRUE(b.watch.ArmWrite());
    b.onSignal = [](End& self, uint32_t ready) {
        if (ready & btl::BTLFdWatch::kWritable) {
            self.watch.DisarmWrite();
            btl::PostQuitMessage(0);
        }
    };
    ASSERT_TRUE(manager.RegisterObject(&safety, &quit));
    safety.Set(-30000 * 10000LL, 0, false);
    EXPECT_EQ(manager.Run(), 0);
    EXPECT_EQ(a.received.size(), flooded);
    ASSERT_FALSE(b.signals.empty());
    EXPECT_TRUE(b.signals.back() & btl::BTLFdWatch::kWritable);
    EXPECT_FALSE(b.watch.IsWriteArmed());

    // The peer goes away: a hears of it.
    a.onSignal = [](End&, uint32_t ready) {
        if (ready & (btl::BTLFdWatch::kHangUp | btl::BTLFdWatch::kPeerClosed)) {
            btl::PostQuitMessage(0);
        }
    };
    manager.UnregisterObject(&b);
    b.watch.Unwatch();
    close(b.fd);
    EXPECT_EQ(manager.Run(), 0);
    manager.UnregisterObject(&a);
    manager.UnregisterObject(&safety);
    a.watch.Unwatch();
    close(a.fd);
}

}  // namespace
