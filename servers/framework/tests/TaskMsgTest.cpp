// Inter-task messages across real threads: delivery to one endpoint and to a group, what
// happens to undeliverable messages, duplicate registration, the per-thread dispatcher's life,
// and the pool's limit.

#include <ServerFramework/KernelMsg.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestLoop.h"

namespace {

struct Recorder : itm::ITaskMsgEpSink<CKernelMsg> {
    void OnTaskMsgs(CKernelMsgEp* endpoint, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            CKernelMsg* message = endpoint->Pop();
            received.push_back(std::to_string(message->GetType()) + ":" +
                               std::to_string(message->GetId()) + ":" +
                               std::to_string(message->GetUInt32()));
            message->Release();
        }
    }
    std::vector<std::string> received;
};

// Captures error entries through the logging callback.
struct ErrorCapture {
    ErrorCapture() {
        btl::InitializeLoggingDir("TaskMsgTest", false, install.Path("logs").c_str(), true, false);
        Current() = this;
        btl::SetLoggingProc(&Callback, slot);
    }
    ~ErrorCapture() {
        btl::SetLoggingProc(nullptr, slot);
        Current() = nullptr;
        btl::ShutdownLogging();
    }
    static ErrorCapture*& Current() {
        static ErrorCapture* current = nullptr;
        return current;
    }
    static void Callback(int level, int64_t, const char* text) {
        std::lock_guard<std::mutex> lock(Current()->mutex);
        if (level == btl::LOG_LEVEL_ERROR) Current()->errors.push_back(text);
    }
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }
    plexaro::testing::TempInstallation install;
    uint64_t slot = btl::kNewLoggingSlot;
    std::mutex mutex;
    std::vector<std::string> errors;
};

CKernelMsg* Message(CKernelMsgPool& pool, uint32_t type, uint32_t id, uint32_t value) {
    CKernelMsg* message = pool.Get();
    message->SetType(type);
    message->SetId(id);
    message->SetUInt32(value);
    return message;
}

TEST(TaskMsg, PostsReachTheirEndpointsAcrossThreads) {
    CKernelMsgPool pool(64, 128);
    CKernelMsgRouter router(pool);
    btl::BTLEventManager em;
    Recorder handler3, handler5, handler9, status;
    CKernelMsgEp ep3(&em, &handler3), ep5(&em, &handler5), ep9(&em, &handler9), ep0(&em, &status);
    router.AddEndpoint(1, 3, &ep3);
    router.AddEndpoint(1, 5, &ep5);
    router.AddEndpoint(1, 9, &ep9);
    router.AddEndpoint(0, 0, &ep0);

    struct Case {
        uint32_t group, endpoint;
        bool delivered;
    };
    const Case cases[] = {
        {1, 7, false},           // no handler 7
        {1, 0xFFFFFFFF, true},   // every handler
        {0, 0, true},            // the status task
        {2, 0xFFFFFFFF, false},  // an unknown group
        {1, 5, true},            // one handler
    };
    std::vector<bool> results;
    std::thread poster([&] {
        uint32_t value = 0;
        for (const Case& c : cases)
            results.push_back(
                router.Post(c.group, c.endpoint, Message(pool, 7, c.endpoint, ++value)));
    });
    poster.join();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(results[i], cases[i].delivered) << i;

    ASSERT_TRUE(frameworktest::RunUntil(em, [&] {
        return handler3.received.size() == 1 && handler5.received.size() == 2 &&
               handler9.received.size() == 1 && status.received.size() == 1;
    }));
    EXPECT_EQ(handler3.received[0], "7:4294967295:2");
    EXPECT_EQ(handler5.received, (std::vector<std::string>{"7:4294967295:2", "7:5:5"}));
    EXPECT_EQ(status.received[0], "7:0:3");
    // Every message, the broadcast's original included, is back in the pool.
    EXPECT_EQ(pool.GetFreeCount(), 64u);

    router.RemoveEndpoint(1, 3);
    router.RemoveEndpoint(1, 42);  // not registered: changes nothing
    EXPECT_FALSE(router.Post(1, 3, Message(pool, 1, 3, 0)));
    EXPECT_TRUE(router.Post(1, 9, Message(pool, 1, 9, 0)));
}

TEST(TaskMsg, DuplicateEndpointIsRefusedAndTheFirstStays) {
    ErrorCapture capture;
    CKernelMsgPool pool(4, 8);
    CKernelMsgRouter router(pool);
    btl::BTLEventManager em;
    Recorder first, second;
    CKernelMsgEp ep1(&em, &first), ep2(&em, &second);
    router.AddEndpoint(2, 3, &ep1);
    router.AddEndpoint(2, 3, &ep2);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(capture.Errors()[0],
              "LOGIC ERROR: an attempt was made to add a duplicate endpoint ID to intertask "
              "message router. GrpId = 2. EpId = 3.");
    EXPECT_TRUE(router.Post(2, 3, Message(pool, 9, 3, 1)));
    ASSERT_TRUE(frameworktest::RunUntil(em, [&] { return first.received.size() == 1; }));
    EXPECT_TRUE(second.received.empty());
}

TEST(TaskMsg, DispatcherLivesWithTheThreadsEndpoints) {
    ErrorCapture capture;
    CKernelMsgPool pool(4, 8);
    btl::BTLEventManager em;
    Recorder sink;
    EXPECT_FALSE(itm::TTaskMsgPerThreadDispatcher<CKernelMsg>::HasInstance());
    {
        CKernelMsgEp a(&em, &sink);
        CKernelMsgEp b(&em, &sink);
        EXPECT_TRUE(itm::TTaskMsgPerThreadDispatcher<CKernelMsg>::HasInstance());
        // Queued but never handled: destroying the endpoint returns them to the pool.
        CKernelMsg* queued = Message(pool, 1, 1, 1);
        queued->SetRefCount(1);
        a.Push(queued);
        EXPECT_EQ(pool.GetFreeCount(), 3u);
    }
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    EXPECT_FALSE(itm::TTaskMsgPerThreadDispatcher<CKernelMsg>::HasInstance());
    {
        CKernelMsgEp c(&em, &sink);
        EXPECT_TRUE(itm::TTaskMsgPerThreadDispatcher<CKernelMsg>::HasInstance());
    }
    // A release on a thread without a dispatcher only logs.
    itm::TTaskMsgPerThreadDispatcher<CKernelMsg>::Release(nullptr);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(capture.Errors()[0],
              "LOGIC ERROR: itm::TTaskMsgPerThreadDispatcher<class CKernelMsg>::Release called "
              "and per thread instance is nullptr. May have been called from the wrong thread "
              "benignly.");
}

TEST(TaskMsg, PoolKeepsAtMostItsLimit) {
    CKernelMsgPool pool(2, 3);
    std::vector<CKernelMsg*> taken;
    for (int i = 0; i < 5; ++i) taken.push_back(pool.Get());
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    for (CKernelMsg* message : taken) {
        message->SetRefCount(1);
        message->Release();
    }
    EXPECT_EQ(pool.GetFreeCount(), 3u);
}

TEST(TaskMsg, KernelMsgValueViews) {
    CKernelMsg message;
    message.SetText("a text longer than fifteen");
    EXPECT_STREQ(message.GetText(), "a text longer t");
    message.SetInt64(-5);
    EXPECT_EQ(message.GetInt64(), -5);
    message.SetByte(1);
    EXPECT_EQ(message.GetUInt32(), 1u);
}

}  // namespace
