// The STX-framed socket against a raw peer that splits, corrupts and cuts frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlexaroSockets/CTcpoSocket.h"
#include "SocketTestSupport.h"

using sockettest::BoundPort;
using sockettest::LogCapture;
using sockettest::RawPeer;
using sockettest::RunUntil;

namespace {

// Records the frames it is given, and answers each with "ok:" and the frame's content.
class FrameSocket : public CTcpoSocket {
public:
    std::vector<std::string> frames;
    int reads = 0;
    int closes = 0;
    std::string order;  // m per frame, x per close
    bool inRead = false;
    bool deliveredInsideRead = false;
    bool resetOnFirstFrame = false;

protected:
    void OnReceive() override {
        ++reads;
        inRead = true;
        CTcpoSocket::OnReceive();
        inRead = false;
    }
    void OnMessage(const unsigned char* frame, uint32_t length) override {
        if (inRead) deliveredInsideRead = true;
        frames.emplace_back(reinterpret_cast<const char*>(frame), length);
        order += 'm';
        if (resetOnFirstFrame) {
            Reset();
            return;
        }
        const std::string content(reinterpret_cast<const char*>(frame) + 5, length - 6);
        const std::string reply = "ok:" + content;
        Send(reply.data(), static_cast<uint32_t>(reply.size()));
    }
    void OnClose() override {
        ++closes;
        order += 'x';
    }
};

class Listener : public GCSocket {
public:
    std::vector<std::unique_ptr<FrameSocket>> accepted;
    uint32_t maxFrame = CTcpoSocket::kDefaultMaxFrameLength_bytes;

protected:
    void OnAccept(SOCKET socket) override {
        auto s = std::make_unique<FrameSocket>();
        s->SetMaxFrameLength(maxFrame);
        s->Attach(socket);
        accepted.push_back(std::move(s));
    }
};

// STX, the big-endian length of the whole frame, the content, ETX.
std::string Frame(const std::string& content) {
    const uint32_t length = static_cast<uint32_t>(content.size() + 6);
    std::string f(1, '\x02');
    for (int shift = 24; shift >= 0; shift -= 8) f += static_cast<char>((length >> shift) & 0xFF);
    return f + content + '\x03';
}

std::string Length(uint32_t length) {
    std::string f;
    for (int shift = 24; shift >= 0; shift -= 8) f += static_cast<char>((length >> shift) & 0xFF);
    return f;
}

class CTcpoSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener_->Listen("0"));
        port_ = BoundPort(listener_->GetSocket());
    }
    // The server side of a new peer's connection.
    FrameSocket& Connect(RawPeer& peer) {
        EXPECT_TRUE(peer.IsConnected());
        const size_t before = accepted_;
        EXPECT_TRUE(RunUntil(em_, [&] { return listener_->accepted.size() > before; }));
        accepted_ = listener_->accepted.size();
        return *listener_->accepted.back();
    }

    void TearDown() override {
        listener_.reset();
        EXPECT_TRUE(sockettest::Drain(em_));
    }

    LogCapture log_;
    btl::BTLEventManager em_;
    std::unique_ptr<Listener> listener_ = std::make_unique<Listener>();
    int port_ = 0;
    size_t accepted_ = 0;
};

TEST_F(CTcpoSocketTest, FramesAreDeliveredWholeInOrderOnePerTurnHoweverTheyAreSplit) {
    const std::string stream = Frame("A") + Frame("") + Frame(std::string(5000, 'z')) + Frame("xy");
    const std::vector<std::string> expected = {Frame("A"), Frame(""), Frame(std::string(5000, 'z')),
                                               Frame("xy")};
    for (size_t piece : {stream.size(), size_t{1}, size_t{3}, size_t{2047}}) {
        RawPeer peer(port_);
        FrameSocket& s = Connect(peer);
        for (size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(peer.Write(stream.substr(at, piece)));
            if (piece == 1 && at < 20) {
                // One byte per read event: the reader keeps its place between reads.
                const int reads = s.reads;
                ASSERT_TRUE(RunUntil(em_, [&] { return s.reads > reads; }));
            }
        }
        ASSERT_TRUE(RunUntil(em_, [&] { return s.frames.size() == expected.size(); }))
            << "pieces of " << piece;
        EXPECT_EQ(s.frames, expected) << "pieces of " << piece;
        EXPECT_FALSE(s.deliveredInsideRead);
        EXPECT_EQ(s.GetReceivedFrameCount(), 0u);

        const std::string replies =
            "ok:A"
            "ok:"
            "ok:" +
            std::string(5000, 'z') + "ok:xy";
        std::string got;
        ASSERT_TRUE(RunUntil(em_, [&] {
            got += peer.ReadAvailable();
            return got.size() >= replies.size();
        }));
        EXPECT_EQ(got, replies);
        EXPECT_EQ(s.PeerAddress(), "127.0.0.1");
    }
}

TEST_F(CTcpoSocketTest, BadFramingClosesTheConnectionWithAnErrorLine) {
    listener_->maxFrame = 4096;
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"bad first byte", "A" + Frame("x"), "first byte 0x41 is not STX"},
        {"bad first byte after a frame", Frame("x") + "\x03", "first byte 0x03 is not STX"},
        {"bad last byte", "\x02" + Length(8) + "ab" + "\x04", "last byte 0x04 is not ETX"},
        {"length too short", "\x02" + Length(5) + "\x03", "frame length 5 is too short"},
        {"length zero", "\x02" + Length(0), "frame length 0 is too short"},
        {"length above the limit", "\x02" + Length(4097) + "abc",
         "frame length 4097 is above the limit of 4096"},
        {"absurd length", "\x02\xFF\xFF\xFF\xFF", "frame length 4294967295 is above the limit"},
    };
    for (const Case& c : cases) {
        log_.Clear();
        RawPeer peer(port_);
        FrameSocket& s = Connect(peer);
        ASSERT_TRUE(peer.Write(c.bytes));
        bool closed = false;
        ASSERT_TRUE(RunUntil(em_, [&] {
            peer.ReadAvailable(&closed);
            return closed;
        })) << c.name;
        EXPECT_FALSE(s.IsOpen()) << c.name;
        EXPECT_TRUE(log_.Mentions(c.logged)) << c.name;
        EXPECT_TRUE(log_.Mentions("closing connection.")) << c.name;
        // Closed by the socket itself: no close notice, and frames read with the bad bytes are
        // dropped with the connection.
        EXPECT_EQ(s.closes, 0) << c.name;
        ASSERT_TRUE(RunUntil(em_, [&] { return s.GetReceivedFrameCount() == 0; }));
        EXPECT_TRUE(s.frames.empty()) << c.name;
    }
}

TEST_F(CTcpoSocketTest, PeerClosingMidFrameDeliversNothingAndNotifiesOnce) {
    RawPeer peer(port_);
    FrameSocket& s = Connect(peer);
    const std::string whole = Frame("complete");
    ASSERT_TRUE(peer.Write(whole + Frame("cut short").substr(0, 9)));
    peer.Close();
    ASSERT_TRUE(RunUntil(em_, [&] { return s.closes == 1; }));
    ASSERT_TRUE(RunUntil(em_, [&] { return s.GetReceivedFrameCount() == 0; }));
    EXPECT_EQ(s.frames, std::vector<std::string>{whole});
    // The frame that came before the close is handed over before it.
    EXPECT_EQ(s.order, "mx");
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.Send("x", 1));
    EXPECT_EQ(s.PeerAddress(), "UNKNOWN");
}

TEST_F(CTcpoSocketTest, ResetDropsQueuedFramesAndClosesSilently) {
    RawPeer peer(port_);
    FrameSocket& s = Connect(peer);
    s.resetOnFirstFrame = true;
    // Read together, so the second frame is queued when the first is handled.
    ASSERT_TRUE(peer.Write(Frame("one") + Frame("two")));
    bool closed = false;
    ASSERT_TRUE(RunUntil(em_, [&] {
        peer.ReadAvailable(&closed);
        return closed;
    }));
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.GetReceivedFrameCount(), 0u);
    EXPECT_EQ(s.frames, std::vector<std::string>{Frame("one")});
    EXPECT_EQ(s.closes, 0);
}

}  // namespace
