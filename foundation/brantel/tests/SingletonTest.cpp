#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Brantel/BTLCriticalSection.h"
#include "Brantel/BTLSingleton.h"
#include "Brantel/BTLThunk.h"

namespace {

int g_plainCreated = 0;

class Plain : public btl::BTLSingleton<Plain> {
    friend class btl::BTLSingleton<Plain>;
    Plain() { ++g_plainCreated; }

public:
    int value = 0;
};

TEST(Singleton, CreatedOnFirstUseAndAgainAfterDestroy) {
    Plain::DestroyInstance();
    Plain::DestroyInstance();  // nothing to destroy: no effect
    const int before = g_plainCreated;
    Plain* a = Plain::Instance();
    a->value = 7;
    EXPECT_EQ(Plain::Instance(), a);
    EXPECT_EQ(g_plainCreated, before + 1);
    Plain::DestroyInstance();
    EXPECT_EQ(Plain::Instance()->value, 0);
    EXPECT_EQ(g_plainCreated, before + 2);
    Plain::DestroyInstance();
}

int g_failuresLeft = 1;
class Flaky : public btl::BTLSingleton<Flaky> {
    friend class btl::BTLSingleton<Flaky>;
    Flaky() {
        if (g_failuresLeft-- > 0) throw std::runtime_error("not yet");
    }
};

TEST(Singleton, FailingConstructorStoresNothing) {
    g_failuresLeft = 1;  // the test may run more than once in a process
    EXPECT_THROW(Flaky::Instance(), std::runtime_error);
    EXPECT_NE(Flaky::Instance(), nullptr);
    Flaky::DestroyInstance();
}

std::atomic<int> g_serialCreated{0};
class Serial : public btl::BTLSerialSingleton<Serial> {
    friend class btl::BTLSingleton<Serial>;
    Serial() {
        ++g_serialCreated;
        std::this_thread::yield();
    }

public:
    static btl::BTLCriticalSection s_csSerialSingleton;
};
constinit btl::BTLCriticalSection Serial::s_csSerialSingleton;

TEST(Singleton, SerialVariantCreatesOnceUnderContention) {
    for (int round = 0; round < 20; ++round) {
        Serial::DestroyInstance();
        g_serialCreated = 0;
        std::vector<std::thread> threads;
        std::atomic<Serial*> seen[8] = {};
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&seen, t] { seen[t] = Serial::Instance(); });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(g_serialCreated, 1);
        for (auto& s : seen) EXPECT_EQ(s.load(), Serial::Instance());
    }
    Serial::DestroyInstance();
}

bool g_storageEmptyInDestructor = false;
class Client : public btl::BTLSingletonClientStorage<Client> {
    friend class btl::BTLSingletonClientStorage<Client>;
    Client() = default;

public:
    ~Client() override { g_storageEmptyInDestructor = (s_spInst == nullptr); }
    static Storage s_spInst;
};
Client::Storage Client::s_spInst;

TEST(Singleton, ClientStorageKeepsTheInstanceInTheClass) {
    Client* c = Client::Instance();
    EXPECT_EQ(Client::s_spInst.get(), c);
    Client::DestroyInstance();
    EXPECT_TRUE(g_storageEmptyInDestructor);
    EXPECT_EQ(Client::s_spInst, nullptr);
}

// Teardown at exit runs in the reverse order of creation: Early's constructor uses Late's
// instance, so Late is complete first and torn down last.
class Late : public btl::BTLSingleton<Late> {
    friend class btl::BTLSingleton<Late>;
    Late() = default;

public:
    ~Late() override { std::fputs("~Late\n", stderr); }
};
class Early : public btl::BTLSingleton<Early> {
    friend class btl::BTLSingleton<Early>;
    Early() { Late::Instance(); }

public:
    ~Early() override { std::fputs("~Early\n", stderr); }
};
class Last : public btl::BTLSingleton<Last> {
    friend class btl::BTLSingleton<Last>;
    Last() = default;

public:
    ~Last() override { std::fputs("~Last\n", stderr); }
};

TEST(Singleton, TornDownInReverseOrderOfCreationAtExit) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            Early::Instance();
            Last::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "~Last\n~Early\n~Late\n");
}

class Worker {
public:
    explicit Worker(int base) : base_(base) {}
    void* Run() { return reinterpret_cast<void*>(static_cast<intptr_t>(base_ * 2)); }
    int Compare(const void* a, const void* b) const {
        ++calls_;
        return *static_cast<const int*>(a) % base_ - *static_cast<const int*>(b) % base_;
    }
    mutable int calls_ = 0;

private:
    int base_;
};

TEST(Thunk, ThreadStartRoutineRunsTheMethodOfItsObject) {
    Worker worker(21);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, btl::BTLThunk<&Worker::Run>::ContextFirst, &worker),
              0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 42);
}

TEST(Thunk, ContextLastSuitsCallbacksThatTakeItLast) {
    Worker byTen(10);
    int values[] = {19, 21, 5, 30};
    qsort_r(values, 4, sizeof(int), btl::BTLThunk<&Worker::Compare>::ContextLast, &byTen);
    EXPECT_EQ(values[0], 30);
    EXPECT_EQ(values[1], 21);
    EXPECT_EQ(values[2], 5);
    EXPECT_EQ(values[3], 19);
    EXPECT_GT(byTen.calls_, 0);
}

}  // namespace
