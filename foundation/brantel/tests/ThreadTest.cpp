#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLThread.h"
#include "EventLoopTestSupport.h"

namespace {

using namespace std::chrono_literals;

// A body that runs an event manager until WM_QUIT, after an optional delay before the event
// manager exists.
class LoopThread : public btl::BTLThread {
public:
    std::chrono::milliseconds delay{0};
    std::atomic<int> runs{0};
    uint32_t ThreadMain(void*) override {
        std::this_thread::sleep_for(delay);
        btl::BTLEventManager manager;
        ++runs;
        return static_cast<uint32_t>(manager.Run() + 40);
    }
    std::string& GetThreadName(std::string& name) override { return name = "loop"; }
};

TEST(BTLThread, StopEndsAnEventManagerBody) {
    eventlooptest::LogCapture log;
    LoopThread thread;
    EXPECT_EQ(thread.GetHandle(), btl::kInvalidHandle);
    // The thread has its queue at once: a stop right away lands although the body has not
    // built its event manager yet.
    thread.delay = 50ms;
    thread.Start();
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_NE(thread.GetHandle(), btl::kInvalidHandle);
    const auto start = std::chrono::steady_clock::now();
    thread.Stop(30000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    uint32_t code = 0;
    ASSERT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, 40u);
    EXPECT_EQ(thread.GetHandle(), btl::kInvalidHandle);
    EXPECT_FALSE(thread.IsStopRequested());

    // Again, from the start.
    thread.delay = 0ms;
    thread.Start();
    thread.Stop(30000);
    EXPECT_EQ(thread.runs.load(), 2);
    EXPECT_FALSE(log.Mentions("Failed to stop thread"));
    try {
        thread.Stop(10);
        FAIL();
    } catch (const btl::BTLThreadNotRunningException& e) {
        EXPECT_STREQ(e.what(),
                     "LOGIC ERROR: Attempt to stop already-stopped thread ignored. Please contact "
                     "technical support: loop");
    }
}

TEST(BTLThread, StartTwiceLeavesTheFirstRunning) {
    LoopThread thread;
    thread.Start();
    try {
        thread.Start();
        FAIL();
    } catch (const btl::BTLThreadAlreadyRunningException& e) {
        EXPECT_STREQ(e.what(),
                     "LOGIC ERROR: Attempt to start already-running thread ignored. Please "
                     "contact technical support: loop");
    }
    EXPECT_EQ(btl::WaitForObject(thread, 0), btl::kWaitTimeout);
    thread.Stop(30000);
    EXPECT_EQ(thread.runs.load(), 1);
}

// Ignores WM_QUIT and the stop flag.
class StubbornThread : public btl::BTLThread {
public:
    std::atomic<bool> destroyedStack{false};
    uint32_t ThreadMain(void*) override {
        struct Unwound {
            std::atomic<bool>* flag;
            ~Unwound() { *flag = true; }
        } unwound{&destroyedStack};
        for (;;) std::this_thread::sleep_for(10ms);
    }
    std::string& GetThreadName(std::string& name) override { return name = "stubborn"; }
};

TEST(BTLThread, StopTerminatesABodyThatDoesNotEnd) {
    SKIP_UNDER_TSAN();
    eventlooptest::LogCapture log;
    StubbornThread thread;
    thread.Start();
    const auto start = std::chrono::steady_clock::now();
    thread.Stop(500);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 499ms);
    uint32_t code = 0;
    ASSERT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, btl::kThreadExitTerminated);
    EXPECT_EQ(code, 3358u);
    EXPECT_TRUE(thread.destroyedStack.load());
    EXPECT_TRUE(log.Has(btl::LOG_LEVEL_ERROR,
                        "Failed to stop thread [stubborn] after 500 ms. Terminating."));
    EXPECT_EQ(thread.GetHandle(), btl::kInvalidHandle);
}

class ThrowingThread : public btl::BTLThread {
public:
    bool std = true;
    uint32_t ThreadMain(void*) override {
        if (std) throw std::runtime_error("x");
        throw 5;
    }
    std::string& GetThreadName(std::string& name) override { return name = "thrower"; }
};

TEST(BTLThread, ExceptionLeavingTheBodyGivesTheFixedExitCode) {
    eventlooptest::LogCapture log;
    for (bool standard : {true, false}) {
        ThrowingThread thread;
        thread.std = standard;
        thread.Start();
        // The end handle can be waited on like any kernel object.
        EXPECT_EQ(btl::WaitForObject(thread, 30000), btl::kWaitObject0);
        uint32_t code = 0;
        ASSERT_TRUE(thread.GetExitCode(code));
        EXPECT_EQ(code, 14593516u);
        thread.Stop(1000);
    }
    EXPECT_TRUE(log.Has(btl::LOG_LEVEL_ERROR,
                        "Thread [thrower] terminated with an unhandled exception: x"));
    EXPECT_TRUE(
        log.Has(btl::LOG_LEVEL_ERROR, "Thread [thrower] terminated with an unhandled exception"));
}

// Polls the flag instead of running a loop; gets its argument from Start.
class PollingThread : public btl::BTLThread {
public:
    void* seen = nullptr;
    std::atomic<bool> running{false};
    uint32_t ThreadMain(void* argument) override {
        seen = argument;
        running = true;
        while (!IsStopRequested()) std::this_thread::sleep_for(1ms);
        return 9;
    }
    std::string& GetThreadName(std::string& name) override { return name = "polling"; }
};

TEST(BTLThread, BodyThatPollsTheStopFlag) {
    PollingThread thread;
    int argument = 0;
    thread.Start(&argument);
    thread.Stop(30000);
    EXPECT_EQ(thread.seen, &argument);
    uint32_t code = 0;
    ASSERT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, 9u);
}

class ShortThread : public btl::BTLThread {
public:
    uint32_t ThreadMain(void*) override {
        std::this_thread::sleep_for(50ms);
        return 1;
    }
    std::string& GetThreadName(std::string& name) override { return name = "short"; }
};

TEST(BTLThread, EventManagerWaitsForTheEndOfAThread) {
    ShortThread worker;
    btl::BTLEventManager manager;
    struct Sink : btl::IBTLEventManagerSink {
        int calls = 0;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            ++calls;
            btl::PostQuitMessage(0);
            return false;
        }
    } sink;
    worker.Start();
    ASSERT_TRUE(manager.RegisterObject(&worker, &sink));
    manager.Run();
    EXPECT_EQ(sink.calls, 1);
    // Ended by itself but still held until Stop, which then returns at once.
    EXPECT_NE(worker.GetHandle(), btl::kInvalidHandle);
    worker.Stop(0);
    uint32_t code = 0;
    ASSERT_TRUE(worker.GetExitCode(code));
    EXPECT_EQ(code, 1u);
}

struct NamedImpl : btl::IBTLThreadImpl {
    static inline std::atomic<int> alive{0};
    NamedImpl() { ++alive; }
    virtual ~NamedImpl() { --alive; }
    uint32_t ThreadMain(void*) override {
        btl::BTLEventManager manager;
        return static_cast<uint32_t>(manager.Run());
    }
    std::string& GetThreadName(std::string& name) override { return name = "impl"; }
};

TEST(BTLThread, TemplateCreatesItsBodyOnTheThread) {
    btl::BTLThreadT<NamedImpl> thread;
    std::string name;
    EXPECT_EQ(thread.GetThreadName(name), "unknown");
    thread.Start();
    for (int i = 0; i < 10000 && NamedImpl::alive.load() == 0; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(thread.GetThreadName(name), "impl");
    thread.Stop(30000);
    EXPECT_EQ(NamedImpl::alive.load(), 0);
    EXPECT_EQ(thread.GetThreadName(name), "unknown");
}

TEST(BTLThreadDeathTest, DestroyingAHeldThreadIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PollingThread thread;
            thread.Start();
            // Destroy it once its body runs: before that, the half-destroyed object would
            // fail on its own virtual call rather than on the check under test.
            while (!thread.running) std::this_thread::sleep_for(1ms);
        },
        ::testing::ExitedWithCode(173), "");
}

}  // namespace
