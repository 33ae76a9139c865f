// The message routers with destinations on other threads: named recipients, broadcasts of peer
// and two-sided routers, a busy recipient served in the second pass, a recipient named twice or
// not connected, and the peer-disconnect notice.

#include <ServerFramework/MsgRouter.h>

#include <Brantel/BTLBinaryStream.h>
#include <PlexaroCore/RoutingFrame.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Written(const btl::IBTLPersist& message) {
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    message.Stream(out);
    return memory.CopyBuffer();
}

// What one send delivered: the recipient, the sender ID at the start of the body, whether it
// waited, and the order of all sends.
struct Delivery {
    uint32_t to;
    int32_t sender;
    uint32_t msgId;
    bool waited;
};

struct Journal {
    std::mutex lock;
    std::vector<Delivery> sends;
    void Add(const Delivery& d) {
        std::lock_guard<std::mutex> guard(lock);
        sends.push_back(d);
    }
};

class FakeDest : public IMsgRouterDest {
public:
    FakeDest(Journal& journal, uint32_t id, uint32_t side, bool busy = false)
        : m_journal(journal), m_id(id), m_side(side), m_busy(busy) {}
    uint32_t GetEndpointId() const override { return m_id; }
    uint32_t GetSide() const override { return m_side; }
    bool Send(const btl::IBTLIpcMsg& message, bool wait) override {
        if (m_busy && !wait) return false;
        const Bytes body = Written(message);
        btl::BTLBinaryMemoryReader memory(body.data(), body.size());
        btl::BTLBinaryInStream in(&memory);
        nvlipcrt::CRoutingInfo info;
        info.Stream(in);
        m_journal.Add(Delivery{m_id, info.GetSenderId(), message.GetMsgId(), wait});
        return true;
    }

private:
    Journal& m_journal;
    uint32_t m_id, m_side;
    bool m_busy;
};

// A routing message as a source reads it: framed with `recipients`, one text field.
void Parse(nvlipcrt::CKernelRoutingMsg& message, const std::vector<int32_t>& recipients) {
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    nvlipcrt::CRoutingFrame frame;
    frame.BeginFrame(recipients.data(), recipients.size(), out);
    out.WriteBytes("hi", 2);
    frame.EndFrame(out);
    const Bytes body = memory.CopyBuffer();
    message.PrepareRead(77, static_cast<uint32_t>(body.size()));
    btl::BTLBinaryMemoryReader reader(body.data(), body.size());
    btl::BTLBinaryInStream in(&reader);
    message.Stream(in);
    ASSERT_TRUE(message.Parse());
}

std::vector<std::string> Summary(Journal& journal) {
    std::vector<std::string> out;
    for (const Delivery& d : journal.sends) {
        out.push_back(std::to_string(d.to) + "<" + std::to_string(d.sender) +
                      (d.waited ? " wait" : ""));
    }
    return out;
}

TEST(MsgRouter, RoutesByFrameAndBroadcastsAcrossThreads) {
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t sourceSide;
        std::vector<int32_t> recipients;
        std::vector<std::string> expected;
    };
    // Side 0 holds 1 (the source on side 0), 2, 5 (busy) and 7; side 1 holds 100 and 101.
    const Case cases[] = {
        {"named 2 and 7", CMsgRouter::ePeer, 0, {2, 7}, {"2<1", "7<1"}},
        {"peer broadcast leaves the source out",
         CMsgRouter::ePeer,
         0,
         {},
         {"2<1 wait", "5<1 wait", "7<1 wait"}},
        {"busy 5 in the second pass", CMsgRouter::ePeer, 0, {5, 2, 7}, {"2<1", "7<1", "5<1 wait"}},
        {"twice, unknown skipped, source named",
         CMsgRouter::ePeer,
         0,
         {2, 9, 2, 1},
         {"2<1", "2<1", "1<1"}},
        {"handler status to every subscriber",
         CMsgRouter::eTwoSided,
         0,
         {},
         {"100<1 wait", "101<1 wait"}},
        {"subscriber to every handler",
         CMsgRouter::eTwoSided,
         1,
         {},
         {"1<100 wait", "2<100 wait", "5<100 wait", "7<100 wait"}},
        {"subscriber to handler 7", CMsgRouter::eTwoSided, 1, {7}, {"7<100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        CMsgRouter router(c.kind, "Test");
        FakeDest h1(journal, 1, 0), h2(journal, 2, 0), h5(journal, 5, 0, true), h7(journal, 7, 0);
        FakeDest s100(journal, 100, 1), s101(journal, 101, 1);
        for (FakeDest* d : {&h1, &h2, &h5, &h7}) ASSERT_TRUE(router.AddDest(d));
        if (c.kind == CMsgRouter::eTwoSided) {
            ASSERT_TRUE(router.AddDest(&s100));
            ASSERT_TRUE(router.AddDest(&s101));
        }
        IMsgRouterDest* source = c.sourceSide == 0 ? static_cast<IMsgRouterDest*>(&h1) : &s100;
        // Routing runs on the source's own thread.
        std::thread sourceThread([&] {
            nvlipcrt::CKernelRoutingMsg message;
            Parse(message, c.recipients);
            router.Route(source, message);
        });
        sourceThread.join();
        EXPECT_EQ(Summary(journal), c.expected);
    }
}

TEST(MsgRouter, LeavingEndpointIsAnnouncedToItsTargetSide) {
    frameworktest::LogCapture log;
    Journal journal;
    CMsgRouter peer(CMsgRouter::ePeer, "Handler Data");
    FakeDest h1(journal, 1, 0), h2(journal, 2, 0), h3(journal, 3, 0);
    for (FakeDest* d : {&h1, &h2, &h3}) peer.AddDest(d);
    peer.RemoveDest(&h2);
    ASSERT_EQ(journal.sends.size(), 2u);
    for (const Delivery& d : journal.sends) {
        EXPECT_EQ(d.msgId, CPeerDiscoMsg::c_msgId);
        EXPECT_EQ(d.sender, 2);  // the body carries the ID of the endpoint that left
        EXPECT_NE(d.to, 2u);
    }
    peer.RemoveDest(&h2);  // not there any more: nobody is told again
    EXPECT_EQ(journal.sends.size(), 2u);

    // A destination on side 1 has no place in a peer router.
    FakeDest s(journal, 9, 1);
    EXPECT_FALSE(peer.AddDest(&s));
    EXPECT_EQ(log.Entries(btl::LOG_LEVEL_ERROR).size(), 1u);

    // In a two-sided router the other side hears of it.
    journal.sends.clear();
    CMsgRouter status(CMsgRouter::eTwoSided, "Status Data");
    FakeDest s100(journal, 100, 1), s101(journal, 101, 1);
    for (FakeDest* d : {&h1, &h3, &s100, &s101}) status.AddDest(d);
    status.RemoveDest(&h1);
    EXPECT_EQ(Summary(journal), (std::vector<std::string>{"100<1 wait", "101<1 wait"}));
    // A replacement under the same ID takes the entry.
    FakeDest h3b(journal, 3, 0);
    status.AddDest(&h3b);
    EXPECT_EQ(status.GetDestCount(0), 1u);
}

}  // namespace
