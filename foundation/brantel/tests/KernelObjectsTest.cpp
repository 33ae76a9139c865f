#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "Brantel/BTLEvent.h"
#include "Brantel/BTLException.h"
#include "Brantel/BTLFileMapping.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLMutex.h"
#include "Brantel/BTLNamedObjects.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

using plexaro::testing::ChildProcess;

// A name no other test (or test process) uses.
std::string UniqueName(const char* what) {
    static std::atomic<int> counter{0};
    return std::string("BTL_TEST.") + what + "." + std::to_string(getpid()) + "." +
           std::to_string(counter++);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A pipe pair that lets a parent and its forked child take turns. Made before the fork; each
// side then closes the ends it does not use, so a wait on a side that died ends at once.
class Turns {
public:
    Turns() {
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0) throw std::runtime_error("pipe");
    }
    ~Turns() {
        for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]})
            if (fd >= 0) close(fd);
    }
    Turns(const Turns&) = delete;
    Turns& operator=(const Turns&) = delete;

    // Child side.
    void BeChild() { CloseEnds(toChild_[1], toParent_[0]); }
    void TellParent() { Tell(toParent_[1]); }
    bool AwaitParent() { return Await(toChild_[0]); }
    // Parent side, once the child is forked.
    void BeParent() { CloseEnds(toChild_[0], toParent_[1]); }
    bool AwaitChild() { return Await(toParent_[0]); }
    void TellChild() { Tell(toChild_[1]); }

private:
    static void CloseEnds(int& a, int& b) {
        close(a);
        close(b);
        a = b = -1;
    }
    static void Tell(int fd) {
        char c = 'x';
        [[maybe_unused]] ssize_t n = write(fd, &c, 1);
    }
    static bool Await(int fd) {
        char c;
        return read(fd, &c, 1) == 1;
    }
    int toChild_[2]{-1, -1};
    int toParent_[2]{-1, -1};
};

constexpr std::chrono::seconds kChildTimeout{60};

// ---- events ----

TEST(BTLEvent, ManualAndAutoResetSemantics) {
    btl::BTLEvent manual;
    EXPECT_EQ(manual.GetHandle(), btl::kInvalidHandle);
    manual.Create(true, false, nullptr);
    EXPECT_FALSE(manual.IsSignalled());
    manual.Set();
    manual.Set();
    EXPECT_EQ(btl::WaitForObject(manual, 0), btl::kWaitObject0);
    EXPECT_EQ(btl::WaitForObject(manual, 0), btl::kWaitObject0);  // stays signalled
    manual.Reset();
    EXPECT_EQ(btl::WaitForObject(manual, 10), btl::kWaitTimeout);

    btl::BTLEvent autoReset;
    autoReset.Create(false, true, nullptr);
    EXPECT_EQ(btl::WaitForObject(autoReset, 0), btl::kWaitObject0);
    EXPECT_EQ(btl::WaitForObject(autoReset, 10), btl::kWaitTimeout);  // the wait took it
    autoReset.Set();
    autoReset.Set();
    EXPECT_EQ(btl::WaitForObject(autoReset, 0), btl::kWaitObject0);
    EXPECT_EQ(btl::WaitForObject(autoReset, 0), btl::kWaitTimeout);  // two sets, one signal
}

TEST(BTLEvent, SetFromAnotherThreadEndsAWait) {
    btl::BTLEvent event;
    event.Create(false, false, nullptr);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
    });
    EXPECT_EQ(btl::WaitForObject(event, 10000), btl::kWaitObject0);
    setter.join();
}

TEST(BTLEvent, NamedEventIsSharedWithAnotherProcessAndRemovedByItsCreator) {
    const std::string name = UniqueName("evt");
    {
        btl::BTLEvent created;
        created.Create(false, false, name.c_str());
        EXPECT_EQ(
            access(btl::NamedObjectPath(btl::BTLNamedKind::eEvent, name.c_str()).c_str(), F_OK), 0);
        ChildProcess child([&] {
            btl::BTLEvent opened;
            opened.Open(name.c_str(), 0, false);
            opened.Set();
            return 0;
        });
        EXPECT_EQ(child.Wait(kChildTimeout), 0);
        EXPECT_EQ(btl::WaitForObject(created, 10000), btl::kWaitObject0);
        EXPECT_EQ(btl::WaitForObject(created, 0), btl::kWaitTimeout);

        // A second Create of the same name opens the same event.
        btl::BTLEvent again;
        again.Create(true, false, name.c_str());
        again.Set();
        EXPECT_EQ(btl::WaitForObject(created, 0), btl::kWaitObject0);
    }
    btl::BTLEvent late;
    try {
        late.Open(name.c_str(), 0, false);
        FAIL() << "opened a removed event";
    } catch (const btl::BTLEvtOpenException& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Failed to open event - ", 0), 0u) << text;
        EXPECT_TRUE(EndsWith(text, " (Error 00000002)")) << text;
    }
    EXPECT_EQ(late.GetHandle(), btl::kInvalidHandle);
}

TEST(BTLEvent, SetWithoutEventThrows) {
    btl::BTLEvent event;
    EXPECT_THROW(event.Set(), btl::BTLEvtSetException);
    EXPECT_THROW(event.Reset(), btl::BTLEvtResetException);
    EXPECT_EQ(btl::WaitForObject(event, 0), btl::kWaitFailed);
}

// ---- mutexes ----

TEST(BTLMutex, RecursiveClaimsNeedTheirReleases) {
    btl::BTLMutex mutex;
    mutex.Create(false, UniqueName("mtx").c_str());
    mutex.Claim(btl::kInfinite);
    mutex.Claim(1000);
    EXPECT_EQ(mutex.GetClaimCount(), 2);
    EXPECT_EQ(mutex.GetHolderThreadId(), btl::GetCurrentThreadId());
    mutex.Release();
    EXPECT_EQ(mutex.GetClaimCount(), 1);
    EXPECT_EQ(mutex.GetHolderThreadId(), btl::GetCurrentThreadId());

    // Still held: another thread times out.
    std::string text;
    std::thread other([&] {
        try {
            mutex.Claim(50);
        } catch (const btl::BTLMtxClaimException& e) {
            text = e.what();
        }
    });
    other.join();
    EXPECT_EQ(text, "Failed to claim mutex - Timeout");

    mutex.Release();
    EXPECT_EQ(mutex.GetClaimCount(), 0);
    EXPECT_EQ(mutex.GetHolderThreadId(), 0u);
    std::thread claimer([&] {
        mutex.Claim(1000);
        mutex.Release();
    });
    claimer.join();
}

TEST(BTLMutex, EmptyMutexErrors) {
    btl::BTLMutex mutex;
    try {
        mutex.Claim(10);
        FAIL();
    } catch (const btl::BTLMtxClaimException& e) {
        EXPECT_STREQ(e.what(), "Failed to claim mutex: Bad mutex");
    }
    try {
        mutex.Close();
        FAIL();
    } catch (const btl::BTLMtxCloseException& e) {
        EXPECT_STREQ(e.what(), "Failed to close mutex: invalid handle");
    }
    mutex.Release();  // nothing to do
    EXPECT_THROW(mutex.Open(UniqueName("missing").c_str(), 0, false), btl::BTLMtxOpenException);
}

TEST(BTLMutex, ReleaseByANonHolderThrowsButNotFromTheGuard) {
    SKIP_UNDER_TSAN();
    eventlooptest::LogCapture log;
    btl::BTLMutex mutex;
    mutex.Create(false, nullptr);
    mutex.Claim(1000);
    std::thread other([&] { EXPECT_THROW(mutex.Release(), btl::BTLMtxReleaseException); });
    other.join();
    // The holder and count as they were before the failed call.
    EXPECT_TRUE(log.Has(btl::LOG_LEVEL_ERROR,
                        "RelaseMutex failed, threadId = " +
                            std::to_string(static_cast<int>(btl::GetCurrentThreadId())) +
                            ", count = 1"));
    // The failed release left the holder's bookkeeping alone.
    EXPECT_EQ(mutex.GetClaimCount(), 1);
    mutex.Release();
    {
        btl::BTLMutexClaim guard(&mutex, 1000);
        EXPECT_TRUE(guard.IsClaimed());
        mutex.Release();  // the guard's own release now fails, silently
    }
    EXPECT_EQ(mutex.GetClaimCount(), 0);
}

TEST(BTLMutex, InitialOwnerOnlyForTheCreator) {
    const std::string name = UniqueName("mtx");
    btl::BTLMutex first;
    first.Create(true, name.c_str());
    EXPECT_EQ(first.GetClaimCount(), 1);
    btl::BTLMutex second;
    second.Create(true, name.c_str());  // exists: opened, not claimed
    EXPECT_EQ(second.GetClaimCount(), 0);
    first.Release();
}

// The body of a child process that opens the mutex `name`, claims it and tells the parent;
// then it dies holding it, or waits for the parent, releases it, tells the parent and waits for
// the parent once more.
auto HoldMutexInChild(const std::string& name, bool dieHolding, Turns& self) {
    return [name, dieHolding, &self] {
        self.BeChild();
        btl::BTLMutex opened;
        opened.Open(name.c_str(), 0, false);
        opened.Claim(10000);
        self.TellParent();
        if (dieHolding) _exit(0);
        if (!self.AwaitParent()) return 2;
        opened.Release();
        self.TellParent();
        self.AwaitParent();
        return 0;
    };
}

TEST(BTLMutex, SharedWithAnotherProcess) {
    const std::string name = UniqueName("mtx");
    btl::BTLMutex mutex;
    mutex.Create(false, name.c_str());
    Turns turns;
    ChildProcess child(HoldMutexInChild(name, false, turns));
    turns.BeParent();
    ASSERT_TRUE(turns.AwaitChild());
    EXPECT_THROW(mutex.Claim(50), btl::BTLMtxClaimTimeoutException);
    turns.TellChild();
    ASSERT_TRUE(turns.AwaitChild());
    mutex.Claim(10000);
    mutex.Release();
    turns.TellChild();
    EXPECT_EQ(child.Wait(kChildTimeout), 0);
}

TEST(BTLMutex, AbandonedWhenTheHoldingProcessDies) {
    SKIP_UNDER_TSAN();
    const std::string name = UniqueName("mtx");
    btl::BTLMutex mutex;
    mutex.Create(false, name.c_str());
    Turns turns;
    ChildProcess child(HoldMutexInChild(name, true, turns));
    turns.BeParent();
    ASSERT_TRUE(turns.AwaitChild());
    EXPECT_EQ(child.Wait(kChildTimeout), 0);
    try {
        mutex.Claim(10000);
        FAIL() << "abandonment not reported";
    } catch (const btl::BTLMtxClaimAbandonedException& e) {
        EXPECT_STREQ(e.what(), "Failed to claim mutex - Abandoned");
    }
    EXPECT_EQ(mutex.GetClaimCount(), 0);
    // Reported once; the mutex is usable again.
    mutex.Claim(1000);
    mutex.Release();
}

TEST(BTLMutex, AbandonedWhenTheHoldingThreadEnds) {
    SKIP_UNDER_TSAN();
    btl::BTLMutex mutex;
    mutex.Create(false, nullptr);
    std::thread holder([&] { mutex.Claim(1000); });
    holder.join();
    EXPECT_THROW(mutex.Claim(1000), btl::BTLMtxClaimAbandonedException);
}

TEST(BTLMutex, CreatorRemovesTheName) {
    const std::string name = UniqueName("mtx");
    {
        btl::BTLMutex mutex;
        mutex.Create(false, name.c_str());
        btl::BTLMutex opened;
        opened.Open(name.c_str(), 0, false);
        opened.Close();
        EXPECT_EQ(opened.GetHandle(), btl::kInvalidHandle);
    }
    btl::BTLMutex late;
    EXPECT_THROW(late.Open(name.c_str(), 0, false), btl::BTLMtxOpenException);
}

// ---- file mappings ----

TEST(BTLFileMapping, NamedSectionSharedAndFailIfExists) {
    const std::string name = UniqueName("shm");
    btl::BTLFileMapping section;
    section.Create(btl::kInvalidHandle, nullptr, btl::kPageReadWrite, 0, 4096, name.c_str(), true);
    EXPECT_FALSE(section.Existed());
    auto* view = static_cast<char*>(section.MapView(btl::kFileMapAllAccess));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(section.GetSize(), 4096u);

    btl::BTLFileMapping twice;
    try {
        twice.Create(btl::kInvalidHandle, nullptr, btl::kPageReadWrite, 0, 4096, name.c_str(),
                     true);
        FAIL();
    } catch (const btl::BTLFMapCreateException& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Failed to create file mapping - ", 0), 0u) << text;
        EXPECT_TRUE(EndsWith(text, " (Error 00000011)")) << text;  // EEXIST
    }
    EXPECT_EQ(twice.GetHandle(), btl::kInvalidHandle);
    twice.Create(btl::kInvalidHandle, nullptr, btl::kPageReadWrite, 0, 4096, name.c_str(), false);
    EXPECT_TRUE(twice.Existed());

    ChildProcess child([&] {
        btl::BTLFileMapping opened;
        opened.Open(btl::kFileMapAllAccess, false, name.c_str());
        auto* v = static_cast<char*>(opened.MapView(btl::kFileMapAllAccess));
        std::strcpy(v + 100, "from the child");
        opened.UnmapView();
        return opened.Existed() ? 0 : 1;
    });
    EXPECT_EQ(child.Wait(kChildTimeout), 0);
    EXPECT_STREQ(view + 100, "from the child");
    auto* other = static_cast<char*>(twice.MapView(btl::kFileMapRead));
    EXPECT_STREQ(other + 100, "from the child");
    twice.UnmapView();
    section.UnmapView();
    EXPECT_EQ(section.GetView(), nullptr);
}

TEST(BTLFileMapping, OpenErrors) {
    btl::BTLFileMapping missing;
    EXPECT_THROW(missing.Open(btl::kFileMapRead, false, UniqueName("none").c_str()),
                 btl::BTLFMapOpenException);
    EXPECT_FALSE(missing.Existed());
    EXPECT_THROW(missing.MapView(btl::kFileMapRead), btl::BTLFMapViewException);
    btl::BTLFileMapping empty;
    EXPECT_THROW(
        empty.Create(btl::kInvalidHandle, nullptr, btl::kPageReadWrite, 0, 0, nullptr, false),
        btl::BTLFMapCreateException);

    const std::string name = UniqueName("shm");
    btl::BTLFileMapping readOnly;
    {
        btl::BTLFileMapping owner;
        owner.Create(btl::kInvalidHandle, nullptr, btl::kPageReadWrite, 0, 64, name.c_str(), false);
        readOnly.Open(btl::kFileMapRead, false, name.c_str());
        EXPECT_THROW(readOnly.MapView(btl::kFileMapWrite), btl::BTLFMapViewException);
    }
    // The creator removed the name; the opened section lives on.
    EXPECT_NE(readOnly.MapView(btl::kFileMapRead), nullptr);
    readOnly.UnmapView();
    btl::BTLFileMapping late;
    EXPECT_THROW(late.Open(btl::kFileMapRead, false, name.c_str()), btl::BTLFMapOpenException);
}

TEST(BTLFileMapping, ViewOfAFileGrowsItAndWritesThrough) {
    plexaro::testing::TempInstallation root;
    const std::string path = root.Path("section.bin").string();
    { std::ofstream(path) << "abc"; }
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        btl::BTLFileMapping mapping;
        mapping.Create(fd, nullptr, btl::kPageReadWrite, 0, 8192, nullptr, false);
        close(fd);  // the section keeps its own descriptor
        auto* view = static_cast<char*>(mapping.MapView(btl::kFileMapWrite));
        EXPECT_EQ(std::string(view, 3), "abc");
        std::memcpy(view + 8000, "tail", 4);
        mapping.UnmapView();
    }
    const std::string content = plexaro::testing::ReadFile(path);
    ASSERT_EQ(content.size(), 8192u);
    EXPECT_EQ(content.substr(8000, 4), "tail");
}

}  // namespace
