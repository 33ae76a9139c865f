// Streams over the shared-memory transport between two processes, many times what one ring
// holds: bursts of mixed sizes written in one turn of the loop, a reader slower than its
// writer, and a close right after a burst. Every message arrives, whole and in order.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "DriverTestSupport.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"
#include "ShmTestSupport.h"

using btl::BTLIpcAddress;
using btl::BTLIpcMsgDriverEx;
using btl::IBTLIpcIO;
using namespace shmtest;

namespace {

constexpr uint32_t kDone = 0xD0E;  // the reader's answer: how many messages it took in order

// Message `i` of a stream: sizes from empty to twice the ring, mixed.
drivertest::RawMsg StreamMessage(uint32_t i) {
    static const size_t sizes[] = {0, 1, 17, 100, 1000, 1024, 4071, 4072, 4073, 9000, 64};
    return drivertest::RawMsg(i + 1, drivertest::Pattern(sizes[i % std::size(sizes)], i));
}

// One framed end. The reading end checks each message against the stream, optionally echoes
// it, and answers kDone with its count once it has `expected` messages.
class StreamEnd : public FramedEnd {
public:
    StreamEnd(TestLoop& loop, IBTLIpcIO* io) : FramedEnd(loop, io) {}

    void OnIpcDriverReadMsg(BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        drivertest::RawMsg message;
        message.readSize = bodyLength;
        driver->ReadMsg(&message);
        message.m_id = msgId;
        if (msgId == kDone) {
            doneCount = 0;
            for (size_t b = 0; b < 4 && b < message.body.size(); ++b) {
                doneCount |= static_cast<uint32_t>(message.body[b]) << (8 * b);
            }
            return;
        }
        const drivertest::RawMsg want = StreamMessage(inOrder);
        if (msgId == want.m_id && message.body == want.body) {
            ++inOrder;
        } else {
            outOfOrder = true;
        }
        if (echo) driver->WriteMsg(message);
        if (delayEvery != 0 && inOrder % delayEvery == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        if (expected != 0 && inOrder == expected) {
            const uint32_t count = inOrder;
            drivertest::Bytes body(4);
            for (int b = 0; b < 4; ++b) body[b] = static_cast<unsigned char>(count >> (8 * b));
            driver->WriteMsg(drivertest::RawMsg(kDone, body));
        }
    }
    void OnIpcDriverClose(BTLIpcMsgDriverEx*) override { closed = true; }

    bool echo = false;
    uint32_t expected = 0;    // answer kDone after this many
    uint32_t delayEvery = 0;  // sleep after every so many messages (a slow reader)
    uint32_t inOrder = 0;
    uint32_t doneCount = 0;
    bool outOfOrder = false;
    bool closed = false;
};

// The child: listens, serves one link configured by `setUp` until it closes, and exits 0 when
// every message came in order (3: out of order, 4: fewer than `atLeast`, 1–2: no link).
int ServeOneStream(const BTLIpcAddress& address, Baton& ready,
                   const std::function<void(StreamEnd&)>& setUp, uint32_t atLeast) {
    int result = 99;
    // On a thread of its own: the forking thread may own descriptors shared with the parent.
    std::thread([&] {
        TestLoop loop;
        struct Acceptor : btl::IBTLIpcAcceptorSink {
            TestLoop* loop;
            std::function<void(StreamEnd&)> setUp;
            std::unique_ptr<StreamEnd> end;
            void OnIpcAccept(IBTLIpcIO* io) override {
                end = std::make_unique<StreamEnd>(*loop, io);
                setUp(*end);
            }
        } sink;
        sink.loop = &loop;
        sink.setUp = setUp;
        std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
            btl::BTLIpcFactory::CreateAcceptor(address, false));
        if (!acceptor || !acceptor->Listen(address, &sink) ||
            !loop.Manager().RegisterObject(acceptor.get(), acceptor.get())) {
            result = 1;
            return;
        }
        ready.TellParent();
        const bool ended = loop.RunUntil([&] { return sink.end && sink.end->closed; }, 60s);
        loop.Manager().UnregisterObject(acceptor.get());
        if (!ended) {
            result = 2;
        } else if (sink.end->outOfOrder) {
            result = 3;
        } else if (sink.end->inOrder < atLeast) {
            result = 4;
        } else {
            result = 0;
        }
    }).join();
    return result;
}

std::unique_ptr<StreamEnd> ConnectTo(TestLoop& loop, const BTLIpcAddress& address) {
    return ConnectEnd<StreamEnd>(loop, address);
}

class IpcSharedMemStream : public ::testing::TestWithParam<uint32_t> {
protected:
    IpcSharedMemStream() : m_spin(btl::BTLIpcIOSharedMem::GetSpinMicroseconds()) {}
    ~IpcSharedMemStream() override { btl::BTLIpcIOSharedMem::SetSpinMicroseconds(m_spin); }

    plexaro::testing::TempInstallation m_install;
    std::string m_port = UniquePort();
    BTLIpcAddress m_address{"shmem:localhost:" + m_port};
    uint32_t m_spin;
};

// Written in one turn (the writes are held and go out together), echoed back by the child:
// about 300 rings' worth each way. With no spin every hand-over goes through the events.
TEST_P(IpcSharedMemStream, MixedBurstFarLargerThanTheRingComesBackInOrder) {
    btl::BTLIpcIOSharedMem::SetSpinMicroseconds(GetParam());  // the child inherits it
    constexpr uint32_t kCount = 3000;
    Baton ready;
    plexaro::testing::ChildProcess child([&] {
        return ServeOneStream(
            m_address, ready, [](StreamEnd& end) { end.echo = true; }, kCount);
    });
    ASSERT_TRUE(ready.AwaitChild());
    {
        TestLoop loop;
        std::unique_ptr<StreamEnd> client = ConnectTo(loop, m_address);
        ASSERT_TRUE(client);
        {
            btl::BTLIpcWriteBatch::Scope batch;
            for (uint32_t i = 0; i < kCount; ++i) client->Driver().WriteMsg(StreamMessage(i));
        }
        ASSERT_TRUE(loop.RunUntil(
            [&] { return client->inOrder == kCount || client->outOfOrder || client->closed; },
            60s));
        EXPECT_FALSE(client->outOfOrder);
        EXPECT_EQ(client->inOrder, kCount);
    }
    EXPECT_EQ(child.Wait(30s), 0);
    EXPECT_TRUE(NamesLeft(m_port).empty());
}

INSTANTIATE_TEST_SUITE_P(Spins, IpcSharedMemStream, ::testing::Values(0u, 5u, 50u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "Spin" + std::to_string(info.param) + "us";
                         });

// The child sleeps now and then: the writer finds the ring full again and again, waits, and
// hears of room; nothing is lost or reordered.
TEST_F(IpcSharedMemStream, SlowReaderHoldsTheWriterBackAndLosesNothing) {
    constexpr uint32_t kCount = 1500;
    Baton ready;
    plexaro::testing::ChildProcess child([&] {
        return ServeOneStream(
            m_address, ready,
            [](StreamEnd& end) {
                end.delayEvery = 20;
                end.expected = kCount;
            },
            kCount);
    });
    ASSERT_TRUE(ready.AwaitChild());
    {
        TestLoop loop;
        std::unique_ptr<StreamEnd> client = ConnectTo(loop, m_address);
        ASSERT_TRUE(client);
        for (uint32_t i = 0; i < kCount; ++i) client->Driver().WriteMsg(StreamMessage(i));
        // The ring took a little; the rest waits in the driver's queue for room.
        btl::BTLIpcMsgDriverExMetrics metrics{};
        client->Driver().GetMetrics(metrics);
        EXPECT_GT(metrics.nWriteQueueSize, 4072u * 10);
        ASSERT_TRUE(loop.RunUntil([&] { return client->doneCount != 0 || client->closed; }, 60s));
        EXPECT_EQ(client->doneCount, kCount);
    }
    EXPECT_EQ(child.Wait(30s), 0);
}

// The writer closes in the same turn as it wrote a burst of hundreds of rings: the burst
// reaches the reader first, then the close.
TEST_F(IpcSharedMemStream, CloseRightAfterABurstDeliversTheBurstFirst) {
    constexpr uint32_t kCount = 400;
    Baton ready;
    plexaro::testing::ChildProcess child([&] {
        return ServeOneStream(
            m_address, ready, [](StreamEnd&) {}, kCount);
    });
    ASSERT_TRUE(ready.AwaitChild());
    {
        TestLoop loop;
        std::unique_ptr<StreamEnd> client = ConnectTo(loop, m_address);
        ASSERT_TRUE(client);
        btl::BTLIpcWriteBatch::Scope batch;
        for (uint32_t i = 0; i < kCount; ++i) client->Driver().WriteMsg(StreamMessage(i));
        client->Io()->Close();
    }
    EXPECT_EQ(child.Wait(30s), 0);
}

}  // namespace
