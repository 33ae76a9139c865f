// The framed driver on a real event loop over a socket pair: back-pressure from the kernel's
// socket buffers, writes from another thread, and a close that follows data.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "DriverTestSupport.h"
#include "EventLoopTestSupport.h"
#include "SocketPairIO.h"

using btl::BTLIpcMsgDriverEx;
using namespace drivertest;

namespace {

// Stops an event manager after a generous deadline, so a broken driver fails the test instead
// of hanging it.
class Watchdog {
public:
    explicit Watchdog(btl::BTLEventManager& em) : m_em(em), m_thread([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool Fired() const { return m_fired; }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; })) {
            m_fired = true;
            m_em.Stop();
        }
    }
    btl::BTLEventManager& m_em;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

// Two framed drivers on the two ends of a socket pair, both registered with one event manager.
struct LoopLink {
    btl::BTLEventManager em;
    SocketPairIO* ioA = nullptr;
    SocketPairIO* ioB = nullptr;
    RecordingSink sinkA;
    RecordingSink sinkB;
    std::unique_ptr<BTLIpcMsgDriverEx> a;
    std::unique_ptr<BTLIpcMsgDriverEx> b;

    explicit LoopLink(btl::BTLIpcMsgWriteMode modeA) {
        SocketPairIO::MakePair(ioA, ioB);
        a = std::make_unique<BTLIpcMsgDriverEx>(ioA, modeA, &sinkA, 16);
        b = std::make_unique<BTLIpcMsgDriverEx>(ioB, btl::eWriteImmediate, &sinkB, 16);
        EXPECT_TRUE(em.RegisterObject(ioA, ioA));
        EXPECT_TRUE(em.RegisterObject(ioB, ioB));
    }
    ~LoopLink() {
        a.reset();
        b.reset();
        delete ioA;
        delete ioB;
    }

    // B checks every message against `expected`, in order, and stops the loop after the last.
    void ExpectOnB(const std::vector<RawMsg>& expected) {
        sinkB.onRead = [this, &expected](BTLIpcMsgDriverEx* driver, uint32_t id, uint32_t length) {
            RawMsg m;
            m.readSize = length;
            driver->ReadMsg(&m);
            const size_t index = got++;
            inOrder = inOrder && index < expected.size() && id == expected[index].m_id &&
                      m.body == expected[index].body;
            if (got == expected.size()) em.Stop();
        };
    }

    // Runs the loop until B has everything (or the watchdog gives up).
    void Run() {
        Watchdog watchdog(em);
        em.Run();
        EXPECT_FALSE(watchdog.Fired());
    }

    size_t got = 0;
    bool inOrder = true;
};

std::vector<RawMsg> BulkMessages(size_t count) {
    std::vector<RawMsg> messages;
    for (size_t i = 0; i < count; ++i) {
        messages.emplace_back(static_cast<uint32_t>(i), Pattern((i * 7919) % 65536, i));
    }
    return messages;
}

TEST(MsgDriverExLoopTest, PullModeMovesMegabytesThroughFullSocketBuffers) {
    LoopLink link(btl::eWritePull);
    const auto messages = BulkMessages(300);
    size_t next = 0;
    link.sinkA.onWrite = [&](BTLIpcMsgDriverEx* driver) {
        if (next < messages.size()) driver->WriteMsg(messages[next++]);
    };
    link.ExpectOnB(messages);
    link.a->WriteMsg();
    link.Run();
    EXPECT_EQ(link.got, messages.size());
    EXPECT_TRUE(link.inOrder);
    btl::BTLIpcMsgDriverExMetrics metrics{};
    link.a->GetMetrics(metrics);
    EXPECT_EQ(metrics.nMsgsWritten, messages.size());
    EXPECT_EQ(metrics.nWriteQueueSize, 0u);
}

TEST(MsgDriverExLoopTest, WorkerThreadWritesWhileTheLoopReads) {
    LoopLink link(btl::eWriteImmediate);
    const auto messages = BulkMessages(400);
    link.ExpectOnB(messages);
    std::thread worker([&] {
        for (const RawMsg& m : messages) link.a->WriteMsg(m);
    });
    link.Run();
    worker.join();
    EXPECT_EQ(link.got, messages.size());
    EXPECT_TRUE(link.inOrder);
}

TEST(MsgDriverExLoopTest, CloseAfterDataDeliversTheDataThenTheCloseOnce) {
    btl::BTLEventManager em;
    SocketPairIO* ioA = nullptr;
    SocketPairIO* ioB = nullptr;
    SocketPairIO::MakePair(ioA, ioB);
    std::unique_ptr<SocketPairIO> ownA(ioA);
    RecordingSink sinkA;
    auto a = std::make_unique<BTLIpcMsgDriverEx>(ioA, btl::eWriteImmediate, &sinkA, 16);

    // B's owner tears its side down inside the close callback, as the programs do.
    struct Owner : RecordingSink {
        btl::BTLEventManager* em;
        SocketPairIO* io;
        BTLIpcMsgDriverEx* driver;
        void OnIpcDriverClose(BTLIpcMsgDriverEx* d) override {
            RecordingSink::OnIpcDriverClose(d);
            em->UnregisterObject(io);
            io->Close();
            em->DeferDelete(new btl::TDeferDelete<BTLIpcMsgDriverEx>(driver));
            em->DeferDelete(new btl::TDeferDelete<btl::IBTLIpcIO>(io));
            driver = nullptr;
            io = nullptr;
            em->Stop();
        }
    } owner;
    owner.em = &em;
    owner.io = ioB;
    owner.driver = new BTLIpcMsgDriverEx(ioB, btl::eWriteImmediate, &owner, 16);
    ASSERT_TRUE(em.RegisterObject(ioB, ioB));

    for (uint32_t id = 1; id <= 3; ++id) a->WriteMsg(RawMsg(id, Pattern(20000, id)));
    btl::BTLIpcMsgDriverExMetrics metrics{};
    a->GetMetrics(metrics);
    ASSERT_EQ(metrics.nWriteQueueSize, 0u);  // everything is in the socket buffer
    a.reset();
    ioA->Close();

    Watchdog watchdog(em);
    em.Run();
    ASSERT_FALSE(watchdog.Fired());
    ASSERT_EQ(owner.received.size(), 3u);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(owner.received[id - 1], (Received{id, 20000, Pattern(20000, id)}));
    }
    EXPECT_EQ(owner.closes, 1);
    EXPECT_EQ(owner.driver, nullptr);
}

// Restores the process's write-queue limit when a test ends.
class WriteQueueLimitScope {
public:
    explicit WriteQueueLimitScope(size_t bytes) : m_old(BTLIpcMsgDriverEx::GetWriteQueueLimit()) {
        BTLIpcMsgDriverEx::SetWriteQueueLimit(bytes);
    }
    ~WriteQueueLimitScope() { BTLIpcMsgDriverEx::SetWriteQueueLimit(m_old); }

private:
    size_t m_old;
};

TEST(MsgDriverExLoopTest, PeerThatNeverReadsIsDroppedWhileOthersKeepReceiving) {
    eventlooptest::LogCapture log;
    constexpr size_t kLimit = 256 * 1024;
    WriteQueueLimitScope limit(kLimit);
    EXPECT_EQ(BTLIpcMsgDriverEx::c_nDefaultWriteQueueLimit, size_t{64} * 1024 * 1024);

    // The reading link is fed in pull mode, so its own queue stays small however slow it is.
    LoopLink reader(btl::eWritePull);
    // The second link's far end is never watched, so nothing ever reads it.
    SocketPairIO* stuckIO = nullptr;
    SocketPairIO* deafIO = nullptr;
    SocketPairIO::MakePair(stuckIO, deafIO);
    std::unique_ptr<SocketPairIO> ownStuck(stuckIO);
    std::unique_ptr<SocketPairIO> ownDeaf(deafIO);
    RecordingSink stuckSink;
    BTLIpcMsgDriverEx stuck(stuckIO, btl::eWriteImmediate, &stuckSink, 16);

    const auto messages = BulkMessages(400);  // about 13 MB, far above the limit
    reader.ExpectOnB(messages);
    size_t next = 0;
    reader.sinkA.onWrite = [&](BTLIpcMsgDriverEx* driver) {
        if (next == messages.size()) return;
        stuck.WriteMsg(messages[next]);
        driver->WriteMsg(messages[next++]);
    };
    reader.a->WriteMsg();
    reader.Run();

    EXPECT_EQ(reader.got, messages.size());
    EXPECT_TRUE(reader.inOrder);
    EXPECT_EQ(reader.sinkA.closes, 0);

    EXPECT_EQ(stuckSink.closes, 1);
    EXPECT_TRUE(stuck.IsIpcIOClosed());
    EXPECT_FALSE(stuckIO->IsOpen());
    btl::BTLIpcMsgDriverExMetrics metrics{};
    stuck.GetMetrics(metrics);
    EXPECT_EQ(metrics.nWriteQueueSize, 0u);  // the dropped link's backlog is freed
    // The queue never held much more than the limit plus one message.
    EXPECT_LE(metrics.nWriteQueueMaxChunksUsed * btl::c_nIpcQueueBlockBytes, kLimit + 80 * 1024);
    EXPECT_TRUE(log.Mentions("the peer is not reading, disconnecting"));
    // Writes after the drop queue nothing.
    stuck.WriteMsg(messages.front());
    stuck.GetMetrics(metrics);
    EXPECT_EQ(metrics.nWriteQueueSize, 0u);
    EXPECT_EQ(stuckSink.closes, 1);
}

}  // namespace
