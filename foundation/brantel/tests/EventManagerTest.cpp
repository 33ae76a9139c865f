#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLEvent.h"
#include "Brantel/BTLEventManager.h"
#include "EventLoopTestSupport.h"
#include "platform/WaitForMultipleObjects.h"

namespace {

using namespace std::chrono_literals;

// Waits for `condition` at most `limit`.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A sink that runs a function per signal.
struct FnSink : btl::IBTLEventManagerSink {
    std::function<bool(const btl::IBTLKernelObject*)> onSignal;
    explicit FnSink(std::function<bool(const btl::IBTLKernelObject*)> f) : onSignal(std::move(f)) {}
    bool OnObjectSignalled(const btl::IBTLKernelObject* o) override { return onSignal(o); }
};

std::unique_ptr<btl::BTLEvent> MakeEvent(bool manualReset, bool signalled) {
    auto event = std::make_unique<btl::BTLEvent>();
    event->Create(manualReset, signalled, nullptr);
    return event;
}

TEST(EventManager, QuitPostedBeforeRunEndsRunWithItsCode) {
    eventlooptest::LogCapture log;
    const int level = btl::GetLoggingLevel();
    btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
    btl::BTLEventManager manager;
    // From another thread, before Run: kept because the constructor made the queue.
    const uint32_t self = btl::GetCurrentThreadId();
    std::thread poster([&] { EXPECT_TRUE(btl::PostThreadMessage(self, btl::WM_QUIT, 7, 0)); });
    poster.join();
    EXPECT_EQ(manager.Run(), 7);
    // Run may run again; Stop before that still reaches this thread.
    manager.Stop();
    EXPECT_EQ(manager.Run(), 0);
    EXPECT_EQ(manager.GetHomeThreadId(), self);
    EXPECT_TRUE(log.Has(btl::LOG_LEVEL_DEBUG, "Event Manager received quit message - stopping..."));
    btl::SetLoggingLevel(level);
}

TEST(EventManager, StopFromAnotherThreadWhileObjectsStaySignalled) {
    std::atomic<uint32_t> home{0};
    std::atomic<int> result{-1};
    std::atomic<long> dispatched{0};
    std::atomic<btl::BTLEventManager*> managerPtr{nullptr};
    std::thread loop([&] {
        btl::BTLEventManager manager;
        auto a = MakeEvent(true, true);
        auto b = MakeEvent(true, true);
        FnSink sink([&](const btl::IBTLKernelObject*) {
            ++dispatched;
            return true;
        });
        ASSERT_TRUE(manager.RegisterObject(a.get(), &sink));
        ASSERT_TRUE(manager.RegisterObject(b.get(), &sink));
        managerPtr = &manager;
        home = btl::GetCurrentThreadId();
        result = manager.Run();
        managerPtr = nullptr;
    });
    ASSERT_TRUE(WaitFor([&] { return dispatched.load() > 100; }));
    ASSERT_NE(managerPtr.load(), nullptr);
    // Stop is a thread message: it must get its turn although both objects stay ready.
    btl::PostThreadMessage(home, btl::WM_QUIT, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return result.load() != -1; }));
    loop.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(EventManager, StopMethodFromAnotherThread) {
    btl::BTLEventManager* shared = nullptr;
    std::atomic<bool> ready{false};
    std::atomic<int> result{-1};
    std::thread loop([&] {
        btl::BTLEventManager manager;
        shared = &manager;
        ready = true;
        result = manager.Run();
    });
    ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
    // Stop before or after the first turn: both reach the loop's thread.
    shared->Stop();
    ASSERT_TRUE(WaitFor([&] { return result.load() != -1; }));
    loop.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(EventManager, ObjectsThatStaySignalledAreServedInRotation) {
    btl::BTLEventManager manager;
    std::vector<std::unique_ptr<btl::BTLEvent>> events;
    for (int i = 0; i < 3; ++i) events.push_back(MakeEvent(true, true));
    std::vector<const btl::IBTLKernelObject*> order;
    FnSink sink([&](const btl::IBTLKernelObject* o) {
        order.push_back(o);
        if (order.size() == 30) btl::PostQuitMessage(0);
        return true;
    });
    for (auto& e : events) ASSERT_TRUE(manager.RegisterObject(e.get(), &sink));
    EXPECT_EQ(manager.Run(), 0);
    ASSERT_GE(order.size(), 30u);
    for (size_t i = 0; i + 3 <= 30; ++i) {
        // Any three turns in a row serve the three objects once each.
        EXPECT_NE(order[i], order[i + 1]);
        EXPECT_NE(order[i], order[i + 2]);
        EXPECT_NE(order[i + 1], order[i + 2]);
    }
}

TEST(EventManager, RotationStaysFairWhenOnlySomeObjectsAreReady) {
    btl::BTLEventManager manager;
    auto a = MakeEvent(true, false);
    auto b = MakeEvent(true, true);
    auto c = MakeEvent(true, true);
    std::vector<const btl::IBTLKernelObject*> order;
    FnSink sink([&](const btl::IBTLKernelObject* o) {
        order.push_back(o);
        if (order.size() == 20) btl::PostQuitMessage(0);
        return true;
    });
    for (auto* e : {a.get(), b.get(), c.get()}) ASSERT_TRUE(manager.RegisterObject(e, &sink));
    manager.Run();
    for (size_t i = 0; i + 1 < 20; ++i) EXPECT_NE(order[i], order[i + 1]) << "turn " << i;
}

TEST(EventManager, AutoResetEventIsServedOncePerSet) {
    btl::BTLEventManager manager;
    auto event = MakeEvent(false, false);
    int calls = 0;
    FnSink sink([&](const btl::IBTLKernelObject*) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(manager.RegisterObject(event.get(), &sink));
    event->Set();
    event->Set();  // setting a signalled event changes nothing
    // Two further turns end by themselves: one quit after the event's turn.
    struct Quitter : btl::IBTLEventManagerSink {
        btl::BTLEvent timerLike;
        int turns = 0;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            if (++turns == 5) btl::PostQuitMessage(0);
            timerLike.Set();
            return true;
        }
    } quitter;
    quitter.timerLike.Create(false, true, nullptr);
    ASSERT_TRUE(manager.RegisterObject(&quitter.timerLike, &quitter));
    manager.Run();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(event->IsSignalled());
}

TEST(EventManager, RegistrationLimitsAndDuplicates) {
    btl::BTLEventManager manager;
    FnSink sink([](const btl::IBTLKernelObject*) { return true; });
    std::vector<std::unique_ptr<btl::BTLEvent>> events;
    for (size_t i = 0; i < 63; ++i) {
        events.push_back(MakeEvent(false, false));
        ASSERT_TRUE(manager.RegisterObject(events.back().get(), &sink)) << i;
    }
    auto extra = MakeEvent(false, false);
    EXPECT_FALSE(manager.RegisterObject(extra.get(), &sink));
    EXPECT_FALSE(manager.RegisterObject(events[0].get(), &sink));

    // A second object with the same handle is refused as well.
    struct SameHandle : btl::IBTLKernelObject {
        btl::HANDLE h;
        btl::HANDLE GetHandle() const override { return h; }
    } twin;
    twin.h = events[5]->GetHandle();
    ASSERT_TRUE(manager.UnregisterObject(events[62].get()));
    EXPECT_FALSE(manager.RegisterObject(&twin, &sink));
    EXPECT_FALSE(manager.UnregisterObject(&twin));
    // The multiplexing event takes one of the 63 places.
    manager.EnableWinMsgMultiplexing();
    EXPECT_FALSE(manager.RegisterObject(events[62].get(), &sink));

    // Something that cannot be waited on is refused.
    struct Bad : btl::IBTLKernelObject {
        btl::HANDLE GetHandle() const override { return btl::kInvalidHandle; }
    } bad;
    ASSERT_TRUE(manager.UnregisterObject(events[61].get()));
    EXPECT_FALSE(manager.RegisterObject(&bad, &sink));
}

TEST(EventManager, SinkThatUnregistersItselfAndReturnsFalse) {
    btl::BTLEventManager manager;
    auto event = MakeEvent(true, true);
    auto quit = MakeEvent(true, false);
    int calls = 0;
    bool unregistered = false;
    FnSink sink([&](const btl::IBTLKernelObject* o) {
        ++calls;
        unregistered = manager.UnregisterObject(o);
        quit->Set();
        return false;
    });
    FnSink quitSink([&](const btl::IBTLKernelObject*) {
        btl::PostQuitMessage(0);
        return false;
    });
    ASSERT_TRUE(manager.RegisterObject(event.get(), &sink));
    ASSERT_TRUE(manager.RegisterObject(quit.get(), &quitSink));
    manager.Run();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(unregistered);
    EXPECT_FALSE(manager.UnregisterObject(event.get()));
    EXPECT_FALSE(manager.UnregisterObject(quit.get()));  // returned false: unregistered by Run
    EXPECT_TRUE(manager.RegisterObject(event.get(), &sink));
}

// An object that reports an abandoned wait once, then an ordinary signal.
struct AbandonOnce : btl::IBTLKernelObject {
    btl::BTLEvent event;
    mutable int consumed = 0;
    AbandonOnce() { event.Create(true, true, nullptr); }
    btl::HANDLE GetHandle() const override { return event.GetHandle(); }
    btl::BTLSignalState ConsumeSignal() const override {
        return ++consumed == 1 ? btl::BTLSignalState::eAbandoned : btl::BTLSignalState::eSignalled;
    }
};

TEST(EventManager, AbandonedWaitGoesToOnObjectAbandonedWhoseDefaultKeepsTheObject) {
    btl::BTLEventManager manager;
    AbandonOnce object;
    int signalled = 0;
    FnSink sink([&](const btl::IBTLKernelObject*) {
        ++signalled;
        btl::PostQuitMessage(0);
        return false;
    });
    ASSERT_TRUE(manager.RegisterObject(&object, &sink));
    manager.Run();
    EXPECT_EQ(object.consumed, 2);
    EXPECT_EQ(signalled, 1);
}

TEST(EventManager, ExceptionFromSinkLeavesRunAndRunCanGoOn) {
    btl::BTLEventManager manager;
    auto event = MakeEvent(false, true);
    int calls = 0;
    FnSink sink([&](const btl::IBTLKernelObject*) -> bool {
        if (++calls == 1) throw std::runtime_error("sink failed");
        btl::PostQuitMessage(3);
        return true;
    });
    ASSERT_TRUE(manager.RegisterObject(event.get(), &sink));
    EXPECT_THROW(manager.Run(), std::runtime_error);
    event->Set();
    EXPECT_EQ(manager.Run(), 3);
}

// Counts its own destruction and may hand over another entry while it dies.
struct Tracked {
    std::vector<std::string>* log;
    std::string name;
    btl::BTLEventManager* chainTo = nullptr;
    virtual ~Tracked() {
        log->push_back("deleted " + name);
        if (chainTo != nullptr) {
            chainTo->DeferDelete(new btl::TDeferDelete<Tracked>(new Tracked{log, name + "+"}));
        }
    }
    Tracked(std::vector<std::string>* l, std::string n, btl::BTLEventManager* c = nullptr)
        : log(l), name(std::move(n)), chainTo(c) {}
};

TEST(EventManager, DeferredDeletionHappensAfterTheCallbackAndBeforeTheNextTurn) {
    btl::BTLEventManager manager;
    std::vector<std::string> log;
    auto event = MakeEvent(false, true);
    auto* owned = new Tracked(&log, "io", &manager);
    int turn = 0;
    FnSink sink([&](const btl::IBTLKernelObject*) {
        ++turn;
        log.push_back("callback " + std::to_string(turn));
        if (turn == 1) {
            manager.DeferDelete(new btl::TDeferDelete<Tracked>(owned));
            owned = nullptr;
            log.push_back("handed over");
            event->Set();
        } else {
            btl::PostQuitMessage(0);
        }
        return true;
    });
    ASSERT_TRUE(manager.RegisterObject(event.get(), &sink));
    manager.Run();
    const std::vector<std::string> expected = {"callback 1", "handed over", "deleted io",
                                               "deleted io+", "callback 2"};
    EXPECT_EQ(log, expected);
}

TEST(EventManager, DestructionDeletesPendingEntriesAndLeavesObjectsAlive) {
    std::vector<std::string> log;
    auto event = MakeEvent(true, true);
    FnSink sink([](const btl::IBTLKernelObject*) { return true; });
    {
        btl::BTLEventManager manager;
        ASSERT_TRUE(manager.RegisterObject(event.get(), &sink));
        manager.DeferDelete(new btl::TDeferDelete<Tracked>(new Tracked(&log, "a", &manager)));
        EXPECT_EQ(manager.PendingDeletions(), 1u);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"deleted a", "deleted a+"}));
    EXPECT_TRUE(event->IsSignalled());
    event->Reset();
}

struct Target : btl::IBTLMessageTarget {
    std::vector<uint32_t> got;
    void OnMessage(const btl::MSG& m) override { got.push_back(m.message); }
};

TEST(EventManager, WindowMessagesReachTheirTargetOrTheOverride) {
    struct Manager : btl::BTLEventManager {
        std::vector<uint32_t> own;
        void OnWinMsg(btl::MSG* m) override {
            if (m->target == nullptr) own.push_back(m->message);
            btl::BTLEventManager::OnWinMsg(m);
        }
    } manager;
    Target target;
    const uint32_t self = btl::GetCurrentThreadId();
    const uint32_t registered = btl::RegisterWindowMessage("Plexaro.Test.Message");
    EXPECT_GE(registered, btl::kFirstRegisteredMessage);
    EXPECT_EQ(btl::RegisterWindowMessage("plexaro.test.MESSAGE"), registered);
    EXPECT_NE(btl::RegisterWindowMessage("Plexaro.Test.Other"), registered);
    EXPECT_EQ(btl::RegisterWindowMessage(""), 0u);
    btl::PostThreadMessage(self, registered, 1, 2);
    btl::PostTargetMessage(self, &target, btl::WM_USER + 1, 0, 0);
    btl::PostQuitMessage(0);
    btl::PostThreadMessage(self, btl::WM_USER + 2, 0, 0);  // after the quit: stays queued
    EXPECT_EQ(manager.Run(), 0);
    EXPECT_EQ(manager.own, std::vector<uint32_t>{registered});
    EXPECT_EQ(target.got, std::vector<uint32_t>{btl::WM_USER + 1});
    btl::MSG left;
    ASSERT_TRUE(btl::PeekMessage(&left, true));
    EXPECT_EQ(left.message, btl::WM_USER + 2);
    EXPECT_FALSE(btl::HasQueuedMessages());
}

TEST(EventManager, PostToThreadWithoutQueueFails) {
    std::atomic<uint32_t> id{0};
    std::thread t([&] { id = btl::GetCurrentThreadId(); });
    t.join();
    EXPECT_FALSE(btl::PostThreadMessage(id, btl::WM_USER, 0, 0));
}

TEST(EventManager, MultiplexingHandsMessagesOverInBatchesBetweenObjects) {
    struct Manager : btl::BTLEventManager {
        std::vector<std::string> trace;
        void OnWinMsg(btl::MSG* m) override {
            trace.push_back("m" + std::to_string(m->wParam));
            if (m->wParam == 99) btl::PostQuitMessage(0);
        }
    } manager;
    manager.EnableWinMsgMultiplexing();
    manager.EnableWinMsgMultiplexing();  // a second call changes nothing
    auto busy = MakeEvent(true, true);
    FnSink sink([&](const btl::IBTLKernelObject*) {
        manager.trace.push_back("object");
        return true;
    });
    ASSERT_TRUE(manager.RegisterObject(busy.get(), &sink));
    const uint32_t self = btl::GetCurrentThreadId();
    for (int i = 0; i < 100; ++i) btl::PostThreadMessage(self, btl::WM_USER, i, 0);
    manager.Run();

    int expected = 0;
    int run = 0;
    int longestRun = 0;
    int objectTurns = 0;
    for (const std::string& entry : manager.trace) {
        if (entry == "object") {
            ++objectTurns;
            run = 0;
            continue;
        }
        EXPECT_EQ(entry, "m" + std::to_string(expected++));
        longestRun = std::max(longestRun, ++run);
    }
    EXPECT_EQ(expected, 100);
    // Batches of 11, with the object served between them.
    EXPECT_EQ(longestRun, 11);
    EXPECT_GE(objectTurns, 9);
}

TEST(EventManager, RegistrationFromAnotherThreadWakesTheWait) {
    btl::BTLWaitForMultipleObjects waiter;
    auto event = MakeEvent(false, false);
    std::atomic<uint32_t> result{0};
    std::atomic<bool> waiting{false};
    std::thread home([&] {
        uint64_t cookie = 0;
        waiting = true;
        // Runs into the time-out only when the registration does not wake it.
        result = waiter.Wait(30000, cookie, true, 0x4FF);
        uint64_t again = 0;
        event->Set();
        if (waiter.Wait(30000, again, true, 0x4FF) != btl::kWaitObject0 || again != 42) {
            result = 0;
        }
    });
    ASSERT_TRUE(WaitFor([&] { return waiting.load() && waiter.GetHomeThreadId() != 0; }));
    ASSERT_TRUE(waiter.RegisterObject(event->GetHandle(), 42));
    home.join();
    EXPECT_EQ(result.load(), btl::kWaitIoCompletion);
    EXPECT_TRUE(waiter.IsRegisteredObject(event->GetHandle()));
    EXPECT_TRUE(waiter.UnregisterObject(event->GetHandle()));
    EXPECT_FALSE(waiter.UnregisterObject(event->GetHandle()));
}

TEST(EventManager, WaitTimesOutAndReportsInput) {
    btl::BTLWaitForMultipleObjects waiter;
    uint64_t cookie = 0;
    EXPECT_EQ(waiter.Wait(10, cookie, true, 0x4FF), btl::kWaitTimeout);
    btl::PostThreadMessage(btl::GetCurrentThreadId(), btl::WM_USER, 0, 0);
    EXPECT_EQ(waiter.Wait(10, cookie, false, 0x4FF), btl::kWaitTimeout);
    EXPECT_EQ(waiter.Wait(10, cookie, true, 0x4FF),
              btl::BTLWaitForMultipleObjects::kInputAvailable);
    btl::MSG m;
    ASSERT_TRUE(btl::PeekMessage(&m, true));
    EXPECT_EQ(waiter.Wait(10, cookie, true, 0x4FF), btl::kWaitTimeout);
}

}  // namespace

namespace {

TEST(EventManagerDeathTest, RefusedMultiplexingEventIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            btl::BTLEventManager manager;
            FnSink sink([](const btl::IBTLKernelObject*) { return true; });
            std::vector<std::unique_ptr<btl::BTLEvent>> events;
            for (size_t i = 0; i < btl::BTLEventManager::kMaxObjects; ++i) {
                events.push_back(MakeEvent(false, false));
                manager.RegisterObject(events.back().get(), &sink);
            }
            manager.EnableWinMsgMultiplexing();
        },
        ::testing::ExitedWithCode(173), "");
}

}  // namespace
