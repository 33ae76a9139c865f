#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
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

// The same end, waited on by the event manager through its descriptor directly.
struct DirectEnd : End, btl::IBTLFdWatchOwner {
    const btl::BTLFdWatch& GetFdWatch() const override { return watch; }
};

struct Quit : btl::IBTLEventManagerSink {
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        btl::PostQuitMessage(1);
        return false;
    }
};

template <class T>
class BTLFdWatchTyped : public ::testing::Test {};
using EndKinds = ::testing::Types<End, DirectEnd>;
TYPED_TEST_SUITE(BTLFdWatchTyped, EndKinds);

TYPED_TEST(BTLFdWatchTyped, WriteReadinessOnlyWhileArmed) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    TypeParam a, b;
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

// Runs `manager` until `end` was signalled `count` times in all, or `ms` passed.
void RunUntilSignals(btl::BTLEventManager& manager, End& end, size_t count, int64_t ms = 5000) {
    end.onSignal = [count](End& self, uint32_t) {
        if (self.signals.size() >= count) btl::PostQuitMessage(0);
    };
    btl::BTLWaitableTimer safety;
    Quit quit;
    ASSERT_TRUE(manager.RegisterObject(&safety, &quit));
    safety.Set(-ms * 10000, 0, false);
    manager.Run();
    manager.UnregisterObject(&safety);
    end.onSignal = nullptr;
}

TEST(BTLFdWatch, DirectRegistrationFollowsTheWatchedDescriptorAndKeepsTheHandleWorking) {
    int first[2];
    int second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, first), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, second), 0);
    DirectEnd end;
    end.fd = first[0];
    ASSERT_TRUE(end.watch.Watch(end.fd));
    btl::BTLEventManager manager;
    ASSERT_TRUE(manager.RegisterObject(&end, &end));
    // A second manager cannot take the descriptor too: it waits on the handle, and both hear.
    btl::BTLEventManager other;
    ASSERT_TRUE(other.RegisterObject(&end, &end));

    ASSERT_EQ(write(first[1], "one", 3), 3);
    // The handle still tells a plain wait that input came.
    EXPECT_EQ(btl::WaitForObject(end, 2000), btl::kWaitObject0);
    RunUntilSignals(manager, end, 1);
    EXPECT_EQ(end.received, "one");
    ASSERT_TRUE(other.UnregisterObject(&end));

    // The owner swaps descriptors while registered: the manager follows.
    end.watch.Unwatch();
    close(end.fd);
    end.fd = second[0];
    ASSERT_TRUE(end.watch.Watch(end.fd));
    ASSERT_EQ(write(second[1], "two", 3), 3);
    RunUntilSignals(manager, end, 2);
    EXPECT_EQ(end.received, "onetwo");

    // Unregistered, the descriptor leaves the manager's set but stays open and watched.
    ASSERT_TRUE(manager.UnregisterObject(&end));
    ASSERT_EQ(write(second[1], "3", 1), 1);
    RunUntilSignals(manager, end, 3, 200);
    EXPECT_EQ(end.signals.size(), 2u);
    EXPECT_EQ(btl::WaitForObject(end, 2000), btl::kWaitObject0);
    close(second[1]);
    close(first[1]);
}

TEST(BTLFdWatch, WatchAndManagerMayEndInEitherOrder) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    {
        auto end = std::make_unique<DirectEnd>();
        end->fd = pair[0];
        ASSERT_TRUE(end->watch.Watch(end->fd));
        btl::BTLEventManager manager;
        ASSERT_TRUE(manager.RegisterObject(end.get(), end.get()));
        end->watch.Unwatch();
        end.reset();  // still registered: the manager must not touch it again
    }
    DirectEnd end;
    end.fd = pair[0];
    ASSERT_TRUE(end.watch.Watch(end.fd));
    {
        btl::BTLEventManager manager;
        ASSERT_TRUE(manager.RegisterObject(&end, &end));
    }
    // The manager went away first: arming write interest must not touch its closed set.
    EXPECT_TRUE(end.watch.ArmWrite());
    EXPECT_TRUE(end.watch.Ready() & btl::BTLFdWatch::kWritable);
    EXPECT_TRUE(end.watch.DisarmWrite());
    btl::BTLEventManager again;
    ASSERT_TRUE(again.RegisterObject(&end, &end));
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    RunUntilSignals(again, end, 1);
    EXPECT_EQ(end.received, "x");
    again.UnregisterObject(&end);
    end.watch.Unwatch();
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
