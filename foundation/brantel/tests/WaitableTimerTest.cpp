#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLWaitableTimer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int64_t kUnitsPerMs = 10000;  // 100-nanosecond units

// Runs an event manager with `timer` until it fired `fires` times or `limit` passed; returns
// the moments of the fires, measured from just before the timer was armed.
std::vector<milliseconds> RecordFires(btl::BTLWaitableTimer& timer, int64_t dueTime,
                                      int32_t periodMs, size_t fires, milliseconds limit) {
    btl::BTLEventManager manager;
    std::vector<milliseconds> moments;
    const auto start = Clock::now();
    struct Recorder : btl::IBTLEventManagerSink {
        std::vector<milliseconds>* moments;
        Clock::time_point start;
        size_t wanted;
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            moments->push_back(std::chrono::duration_cast<milliseconds>(Clock::now() - start));
            if (moments->size() == wanted) btl::PostQuitMessage(0);
            return true;
        }
    } recorder;
    recorder.moments = &moments;
    recorder.start = start;
    recorder.wanted = fires;
    struct Deadline : btl::IBTLEventManagerSink {
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            btl::PostQuitMessage(1);
            return false;
        }
    } deadlineSink;
    btl::BTLWaitableTimer deadline;
    deadline.Set(-limit.count() * kUnitsPerMs, 0, false);
    EXPECT_TRUE(manager.RegisterObject(&timer, &recorder));
    EXPECT_TRUE(manager.RegisterObject(&deadline, &deadlineSink));
    timer.Set(dueTime, periodMs, false);
    manager.Run();
    manager.UnregisterObject(&timer);
    manager.UnregisterObject(&deadline);
    return moments;
}

TEST(BTLWaitableTimer, PeriodZeroFiresOnce) {
    btl::BTLWaitableTimer timer;
    const auto fires = RecordFires(timer, -50 * kUnitsPerMs, 0, 2, milliseconds(600));
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_GE(fires[0].count(), 49);
}

TEST(BTLWaitableTimer, OneSecondDueThenOnceASecond) {
    btl::BTLWaitableTimer timer;
    const auto fires = RecordFires(timer, -10000000, 1000, 3, milliseconds(20000));
    ASSERT_EQ(fires.size(), 3u);
    EXPECT_GE(fires[0].count(), 999);
    EXPECT_GE(fires[1].count(), 1999);
    EXPECT_GE(fires[2].count(), 2999);
    // A periodic timer does not drift with the time its sink takes.
    EXPECT_LT(fires[2].count(), 2999 + 5000);
}

TEST(BTLWaitableTimer, AbsoluteDueTimes) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto sampled = Clock::now();
    const int64_t nowUnits =
        116444736000000000LL + static_cast<int64_t>(now.tv_sec) * 10000000LL + now.tv_nsec / 100;
    btl::BTLWaitableTimer timer;
    auto fires = RecordFires(timer, nowUnits + 150 * kUnitsPerMs, 0, 1, milliseconds(10000));
    ASSERT_EQ(fires.size(), 1u);
    // Measured from the moment the due time was taken: on a busy machine the recording may
    // start well after it.
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(Clock::now() - sampled).count(), 140);
    // A time in the past fires at once.
    fires = RecordFires(timer, nowUnits - 1000 * kUnitsPerMs, 0, 1, milliseconds(10000));
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_LT(fires[0].count(), 5000);
}

TEST(BTLWaitableTimer, CancelAndManualReset) {
    btl::BTLWaitableTimer timer;
    timer.Set(-30 * kUnitsPerMs, 0, false);
    timer.Cancel();
    EXPECT_EQ(btl::WaitForObject(timer, 200), btl::kWaitTimeout);

    btl::BTLWaitableTimer manual(true);
    manual.Set(-1, 0, false);
    EXPECT_EQ(btl::WaitForObject(manual, 10000), btl::kWaitObject0);
    EXPECT_EQ(btl::WaitForObject(manual, 0), btl::kWaitObject0);  // stays signalled
    manual.Cancel();
    EXPECT_EQ(btl::WaitForObject(manual, 10000), btl::kWaitObject0);  // cancelling keeps it
    manual.Set(-60000 * kUnitsPerMs, 0, false);
    EXPECT_EQ(btl::WaitForObject(manual, 0), btl::kWaitTimeout);  // setting resets it
    manual.Cancel();
}

TEST(BTLWaitableTimer, FailuresCarryTheSystemText) {
    btl::BTLWaitableTimer timer;
    try {
        timer.Set(-1, -5, false);
        FAIL();
    } catch (const btl::BTLWTmrSetException& e) {
        EXPECT_STREQ(e.what(), "Failed to set waitable timer - Invalid argument (Error 00000016)");
    }

    // No descriptor left: creation fails with EMFILE.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::string text;
    try {
        btl::BTLWaitableTimer failing;
    } catch (const btl::BTLWTmrCreateException& e) {
        text = e.what();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(text.rfind("Failed to create waitable timer - ", 0), 0u) << text;
    EXPECT_NE(text.find(" (Error 00000018)"), std::string::npos) << text;
}

}  // namespace
