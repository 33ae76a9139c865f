// The thread pool with real threads: placement by the tables, completion from inside a tick,
// tasks added while stopping or with an unknown ID, and shutdown within the grace times (a
// task that finishes, one that ignores Stop, one that blocks its thread, with and without the
// accelerated-shutdown marker).

#include <ServerFramework/TaskAdapter.h>
#include <ServerFramework/ThreadPool.h>

#include <Brantel/BTLMessageQueue.h>
#include <Brantel/BTLTick.h>
#include <PlexaroTesting/SkipUnderTsan.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "LogCapture.h"

namespace {

using thrdpool::c_oneThread;
using thrdpool::c_threadPerTask;

// Thread rows as the Kernel's default table has them, plus three of short grace for the
// shutdown cases.
const thrdpool::ThreadRow c_threads[] = {
    {0, "Handler Data", c_threadPerTask, 5000},
    {1, "Handler Status", 4, 5000},
    {2, "Handler Process", 16, 0},
    {3, "Short", c_oneThread, 200},
    {4, "Accelerated", c_oneThread, 5000},
};
const thrdpool::TaskRow c_tasks[] = {
    {0, "Handler Data", 0}, {1, "Handler Status", 1}, {2, "Handler Process", 2},
    {3, "Short", 3},        {4, "Accelerated", 4},
};

enum class StopBehaviour { eComplete, eIgnore, eBlock };

// One task's record, shared with the test.
struct TaskState {
    std::atomic<uint32_t> thread{0};
    std::atomic<bool> started{false}, stopped{false}, threadExit{false}, deleted{false};
    std::atomic<bool> completeOnTimer{false};
    std::atomic<int> timerTicks{0};
    std::atomic<bool> completedInTick{false}, deletedInTick{false};
};

class TestTask : public ITaskAdapterImpl {
public:
    TestTask(TaskState& state, StopBehaviour stop, std::shared_future<void> release = {})
        : m_state(state), m_stop(stop), m_release(release) {}
    void OnStart(CTaskAdapter* adapter) override {
        m_adapter = adapter;
        m_state.thread = btl::GetCurrentThreadId();
        m_state.started = true;
    }
    void OnStop(uint32_t) override {
        m_state.stopped = true;
        if (m_stop == StopBehaviour::eComplete) Complete();
        if (m_stop == StopBehaviour::eBlock) m_release.wait();
    }
    void OnThreadExit() override { m_state.threadExit = true; }
    void OnTimer() override {
        ++m_state.timerTicks;
        if (m_state.completeOnTimer.exchange(false)) {
            Complete();
            m_state.completedInTick = true;
            m_state.deletedInTick = m_state.deleted.load();
        }
    }
    void Complete() { m_adapter->GetTaskEnv()->OnTaskComplete(m_adapter); }

private:
    TaskState& m_state;
    StopBehaviour m_stop;
    std::shared_future<void> m_release;
    CTaskAdapter* m_adapter = nullptr;
};

// Tells the state when the adapter (and so the task) is deleted.
class WatchedParams : public CTaskAdapterParams {
public:
    WatchedParams(uint32_t taskId, ITaskAdapterImpl* impl, TaskState& state)
        : CTaskAdapterParams(taskId, impl), m_state(state) {}
    ~WatchedParams() override { m_state.deleted = true; }

private:
    TaskState& m_state;
};

template <class F>
bool Eventually(F done) {
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class ThreadPoolTest : public ::testing::Test {
protected:
    ThreadPoolTest() { config_.Load(c_threads, std::size(c_threads), c_tasks, std::size(c_tasks)); }
    ~ThreadPoolTest() override { std::filesystem::remove(Marker()); }

    void Add(uint32_t taskId, StopBehaviour stop, std::shared_future<void> release = {}) {
        states_.push_back(std::make_unique<TaskState>());
        impls_.push_back(std::make_unique<TestTask>(*states_.back(), stop, release));
        pool_->AddTask(
            std::make_unique<WatchedParams>(taskId, impls_.back().get(), *states_.back()));
    }
    std::filesystem::path Marker() { return log_.install.RunDir() / "NVL4ThreadPoolAccelShutdown"; }
    bool AllStarted() {
        for (auto& state : states_) {
            if (!state->started) return false;
        }
        return true;
    }

    frameworktest::LogCapture log_;
    thrdpool::CThreadPoolConfig config_;
    std::vector<std::unique_ptr<TaskState>> states_;
    std::vector<std::unique_ptr<TestTask>> impls_;
    std::unique_ptr<thrdpool::CThreadPool> pool_ = std::make_unique<thrdpool::CThreadPool>(config_);
};

TEST_F(ThreadPoolTest, PlacesTasksByTheTablesAndDeletesCompletedOnesAfterTheTick) {
    for (int i = 0; i < 10; ++i) Add(1, StopBehaviour::eComplete);  // at most 4 per thread
    Add(0, StopBehaviour::eComplete);                               // a thread per task
    Add(0, StopBehaviour::eComplete);
    ASSERT_TRUE(Eventually([&] { return AllStarted(); }));
    EXPECT_EQ(pool_->GetTaskCounts(), (std::vector<size_t>{4, 4, 2, 1, 1}));
    std::set<uint32_t> statusThreads;
    for (int i = 0; i < 10; ++i) statusThreads.insert(states_[i]->thread);
    EXPECT_EQ(statusThreads.size(), 3u);
    EXPECT_NE(states_[10]->thread, states_[11]->thread);

    // A task of the first thread completes from its tick: deleted after the tick, not in it.
    states_[1]->completeOnTimer = true;
    ASSERT_TRUE(Eventually([&] { return states_[1]->deleted.load(); }));
    EXPECT_TRUE(states_[1]->completedInTick);
    EXPECT_FALSE(states_[1]->deletedInTick);
    EXPECT_EQ(pool_->GetTaskCounts(), (std::vector<size_t>{3, 4, 2, 1, 1}));

    // The freed room takes the next task; a completed data link's thread takes none.
    states_[10]->completeOnTimer = true;
    ASSERT_TRUE(Eventually([&] { return states_[10]->deleted.load(); }));
    Add(1, StopBehaviour::eComplete);
    Add(0, StopBehaviour::eComplete);
    ASSERT_TRUE(Eventually([&] { return AllStarted(); }));
    EXPECT_EQ(states_[12]->thread, states_[0]->thread);
    EXPECT_EQ(pool_->GetThreadCount(), 6u);

    pool_->Shutdown();
    EXPECT_FALSE(pool_->HasAbandonedThreads());
    for (auto& state : states_) EXPECT_TRUE(state->deleted);
    EXPECT_TRUE(log_.Entries(btl::LOG_LEVEL_ERROR).empty());
}

TEST_F(ThreadPoolTest, RefusedParametersAreDeleted) {
    TaskState unknown;
    TestTask impl(unknown, StopBehaviour::eComplete);
    pool_->AddTask(std::make_unique<WatchedParams>(42, &impl, unknown));
    EXPECT_TRUE(unknown.deleted);
    EXPECT_EQ(log_.Entries(btl::LOG_LEVEL_ERROR).size(), 1u);

    pool_->Shutdown();
    TaskState late;
    pool_->AddTask(std::make_unique<WatchedParams>(1, &impl, late));
    EXPECT_TRUE(late.deleted);
    EXPECT_FALSE(late.started);
    EXPECT_EQ(pool_->GetThreadCount(), 0u);
}

TEST_F(ThreadPoolTest, ShutdownEndsTasksWithinTheirGraceTimes) {
    std::promise<void> never;
    Add(1, StopBehaviour::eComplete);  // ends at once
    Add(3, StopBehaviour::eIgnore);    // its loop takes the quit message at grace + 500
    ASSERT_TRUE(Eventually([&] { return AllStarted(); }));
    pool_->Shutdown();
    EXPECT_FALSE(pool_->HasAbandonedThreads());
    EXPECT_TRUE(states_[0]->stopped);
    EXPECT_FALSE(states_[0]->threadExit);
    EXPECT_TRUE(states_[1]->stopped);
    EXPECT_TRUE(states_[1]->threadExit);  // cleaned up when its loop ended
    EXPECT_TRUE(states_[1]->deleted);
    EXPECT_TRUE(log_.Entries(btl::LOG_LEVEL_ERROR).empty());
}

TEST_F(ThreadPoolTest, BlockedThreadIsGivenUpWithTheError) {
    // A thread given up on is left running on purpose (its process leaves with _exit); the
    // thread sanitizer reports it as leaked when it ends after its pool.
    SKIP_UNDER_TSAN();
    struct Case {
        uint32_t taskId;
        bool marker;
        uint32_t notBefore_ms, before_ms;  // bounds of the wait
    };
    const Case cases[] = {
        {3, false, 200 + 1000, 5000},      // grace 200: given up after 1200 ms
        {4, true, 5000 / 5 + 1000, 5000},  // grace 5000 with the marker: 1000 + 1000 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taskId);
        if (c.marker) {
            std::filesystem::create_directories(Marker().parent_path());
            std::ofstream(Marker()).put('x');
            ASSERT_TRUE(std::filesystem::exists(Marker()));
        }
        std::promise<void> release;
        Add(c.taskId, StopBehaviour::eBlock, release.get_future().share());
        ASSERT_TRUE(Eventually([&] { return AllStarted(); }));
        const uint32_t t0 = btl::GetTickCount();
        pool_->Shutdown();
        const uint32_t elapsed = btl::TickDiff(btl::GetTickCount(), t0);
        EXPECT_GE(elapsed, c.notBefore_ms);
        EXPECT_LT(elapsed, c.before_ms);
        EXPECT_TRUE(pool_->HasAbandonedThreads());
        const auto errors = log_.Entries(btl::LOG_LEVEL_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Thread ", 0), 0u);
        EXPECT_NE(errors[0].find(" did not stop gracefully, terminating."), std::string::npos);
        EXPECT_EQ(thrdpool::AdjustForAcceleratedShutdown(5000), c.marker ? 1000u : 5000u);
        release.set_value();
        ASSERT_TRUE(Eventually([&] { return states_.back()->deleted.load(); }));
        pool_.reset();
        pool_ = std::make_unique<thrdpool::CThreadPool>(config_);
        log_.Clear();
    }
}

}  // namespace
