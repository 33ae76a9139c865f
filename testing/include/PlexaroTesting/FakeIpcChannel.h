#pragma once

// An in-memory byte channel between two btl::IBTLIpcIO endpoints that misbehaves on purpose:
// it splits what one side writes into odd pieces, holds bytes back until the test delivers
// them, takes only part of a write, fills up and reports eIpcIOWouldBlock, answers a read with
// eIpcIOWouldBlock while data waits, and closes with data still in flight. The framing and
// flow-control bugs that a perfect loopback hides show up here.
//
// There is no event loop: the test calls Pump(), which plays the event manager's part by
// calling each endpoint's sink as a level-triggered loop would (OnIpcIORead while readable
// bytes wait, OnIpcIOWrite once room appeared after a blocked write, OnIpcIOClose once after
// the peer closed and every byte it sent was read). Everything runs on the test's thread;
// Write may also come from other threads (it locks), the callbacks never do.
//
// Header-only: a test that includes it links Brantel.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Brantel/BTLIpcIO.h"

namespace plexaro::testing {

struct FakeChannelOptions {
    // Most bytes one Read hands out (0: no limit).
    size_t maxReadPiece = 0;
    // Most bytes one Write takes (0: no limit).
    size_t maxWritePiece = 0;
    // Bytes a direction holds (in flight plus unread) before Write answers eIpcIOWouldBlock
    // (0: no limit).
    size_t capacity = 0;
    // Bytes stay in flight until DeliverAll/DeliverSome moves them to the reader.
    bool holdBytes = false;
    // Pieces of random size (1..maxReadPiece) when set; the seed makes a run repeatable.
    bool randomPieces = false;
    // Every n-th Read answers eIpcIOWouldBlock although bytes wait (0: never).
    unsigned spuriousWouldBlockEvery = 0;
    uint32_t seed = 1;
};

class FakeIpcChannel;

class FakeIpcEndpoint : public btl::IBTLIpcIO {
public:
    btl::HANDLE GetHandle() const override { return btl::kInvalidHandle; }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override { return true; }
    void SetSink(btl::IBTLIpcIOSink* sink) override { m_sink = sink; }
    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override;
    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override;
    void Close() override;
    bool IsOpen() override;
    bool ReadRemoteName(std::string&) override { return false; }

    btl::IBTLIpcIOSink* Sink() const { return m_sink; }
    // Every byte this endpoint's Write took, in order (what went onto the "wire").
    const std::vector<unsigned char>& Sent() const { return m_sent; }
    size_t ReadCalls() const { return m_readCalls; }
    size_t WriteCalls() const { return m_writeCalls; }
    size_t LargestWrite() const { return m_largestWrite; }
    bool CloseReported() const { return m_closeReported; }

private:
    friend class FakeIpcChannel;
    FakeIpcChannel* m_channel = nullptr;
    int m_side = 0;
    btl::IBTLIpcIOSink* m_sink = nullptr;
    std::vector<unsigned char> m_sent;
    size_t m_readCalls = 0;
    size_t m_writeCalls = 0;
    size_t m_largestWrite = 0;
    bool m_writeBlocked = false;
    bool m_closeReported = false;
};

class FakeIpcChannel {
public:
    explicit FakeIpcChannel(FakeChannelOptions options = {}) : m_options(options) {
        m_rng.seed(options.seed);
        for (int side = 0; side < 2; ++side) {
            m_ends[side].m_channel = this;
            m_ends[side].m_side = side;
        }
    }
    FakeIpcChannel(const FakeIpcChannel&) = delete;
    FakeIpcChannel& operator=(const FakeIpcChannel&) = delete;

    FakeIpcEndpoint& A() { return m_ends[0]; }
    FakeIpcEndpoint& B() { return m_ends[1]; }
    FakeChannelOptions& Options() { return m_options; }

    // Bytes written towards `side` and not yet read by it (in flight plus readable).
    size_t Pending(int side) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_dir[side].inFlight.size() + m_dir[side].readable.size();
    }

    // Moves every held byte to the readers.
    void DeliverAll() {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& d : m_dir) {
            d.readable.insert(d.readable.end(), d.inFlight.begin(), d.inFlight.end());
            d.inFlight.clear();
        }
    }

    // Moves at most `count` held bytes towards `side` to its reader.
    void DeliverSome(int side, size_t count) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto& d = m_dir[side];
        count = std::min(count, d.inFlight.size());
        d.readable.insert(d.readable.end(), d.inFlight.begin(), d.inFlight.begin() + count);
        d.inFlight.erase(d.inFlight.begin(), d.inFlight.begin() + count);
    }

    // Injects bytes towards `side` as if the other side had written them.
    void Inject(int side, const void* data, size_t count) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_dir[side].readable.insert(m_dir[side].readable.end(), bytes, bytes + count);
    }

    // The side `from` goes away: its peer reads what is left, then sees the close.
    void Hangup(int from) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_closed[from] = true;
    }

    // One loop turn per endpoint: calls the sinks as a level-triggered event loop would.
    // Returns true when any callback was made.
    bool PumpOnce() {
        bool any = false;
        for (int side = 0; side < 2; ++side) {
            FakeIpcEndpoint& end = m_ends[side];
            if (end.m_sink == nullptr || end.m_closeReported || m_closed[side]) continue;
            if (Readable(side)) {
                end.m_sink->OnIpcIORead();
                any = true;
            } else if (PeerGone(side)) {
                end.m_closeReported = true;
                end.m_sink->OnIpcIOClose();
                any = true;
                continue;
            }
            if (end.m_writeBlocked && HasRoom(1 - side)) {
                end.m_writeBlocked = false;
                end.m_sink->OnIpcIOWrite();
                any = true;
            }
        }
        return any;
    }

    // Turns the loop until nothing more happens (held bytes stay held) or `maxTurns` ran out.
    // Returns the turns made.
    size_t Pump(size_t maxTurns = 100000) {
        size_t turns = 0;
        while (turns < maxTurns && PumpOnce()) ++turns;
        return turns;
    }

private:
    friend class FakeIpcEndpoint;

    struct Direction {
        std::deque<unsigned char> inFlight;
        std::deque<unsigned char> readable;
    };

    bool Readable(int side) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return !m_dir[side].readable.empty();
    }
    bool PeerGone(int side) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_closed[1 - side] && m_dir[side].readable.empty() && m_dir[side].inFlight.empty();
    }
    bool HasRoom(int towards) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_options.capacity == 0 || Pending(towards) < m_options.capacity;
    }

    size_t PieceLimit(size_t limit, size_t wanted) {
        if (limit == 0) return wanted;
        size_t piece = limit;
        if (m_options.randomPieces) {
            piece = std::uniform_int_distribution<size_t>(1, limit)(m_rng);
        }
        return std::min(piece, wanted);
    }

    btl::IBTLIpcIO::IpcIOResult DoRead(int side, unsigned char* buffer, uint64_t size,
                                       uint64_t& count) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        count = 0;
        FakeIpcEndpoint& end = m_ends[side];
        ++end.m_readCalls;
        if (m_closed[side]) return btl::IBTLIpcIO::eIpcIOClosed;
        auto& d = m_dir[side];
        if (d.readable.empty()) {
            return PeerGone(side) ? btl::IBTLIpcIO::eIpcIOClosed : btl::IBTLIpcIO::eIpcIOWouldBlock;
        }
        if (m_options.spuriousWouldBlockEvery != 0 &&
            ++m_readsSinceSpurious >= m_options.spuriousWouldBlockEvery) {
            m_readsSinceSpurious = 0;
            return btl::IBTLIpcIO::eIpcIOWouldBlock;
        }
        size_t n = PieceLimit(m_options.maxReadPiece,
                              std::min<size_t>(static_cast<size_t>(size), d.readable.size()));
        std::copy(d.readable.begin(), d.readable.begin() + n, buffer);
        d.readable.erase(d.readable.begin(), d.readable.begin() + n);
        count = n;
        return btl::IBTLIpcIO::eIpcIOSuccess;
    }

    btl::IBTLIpcIO::IpcIOResult DoWrite(int side, const unsigned char* data, uint64_t size,
                                        uint64_t& count) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        count = 0;
        FakeIpcEndpoint& end = m_ends[side];
        ++end.m_writeCalls;
        end.m_largestWrite = std::max<size_t>(end.m_largestWrite, size);
        if (m_closed[side] || m_closed[1 - side]) return btl::IBTLIpcIO::eIpcIOClosed;
        const int towards = 1 - side;
        size_t room = static_cast<size_t>(size);
        if (m_options.capacity != 0) {
            size_t pending = Pending(towards);
            room = pending >= m_options.capacity ? 0 : m_options.capacity - pending;
        }
        size_t n = PieceLimit(m_options.maxWritePiece, std::min<size_t>(room, size));
        if (n == 0) {
            end.m_writeBlocked = true;
            return btl::IBTLIpcIO::eIpcIOWouldBlock;
        }
        auto& target = m_options.holdBytes ? m_dir[towards].inFlight : m_dir[towards].readable;
        target.insert(target.end(), data, data + n);
        end.m_sent.insert(end.m_sent.end(), data, data + n);
        count = n;
        return btl::IBTLIpcIO::eIpcIOSuccess;
    }

    FakeChannelOptions m_options;
    std::mt19937 m_rng;
    std::recursive_mutex m_mutex;
    FakeIpcEndpoint m_ends[2];
    Direction m_dir[2];  // m_dir[s]: bytes travelling towards side s
    bool m_closed[2] = {false, false};
    unsigned m_readsSinceSpurious = 0;
};

inline btl::IBTLIpcIO::IpcIOResult FakeIpcEndpoint::Read(unsigned char* buffer, uint64_t size,
                                                         uint64_t& count) {
    return m_channel->DoRead(m_side, buffer, size, count);
}

inline btl::IBTLIpcIO::IpcIOResult FakeIpcEndpoint::Write(const unsigned char* data, uint64_t size,
                                                          uint64_t& count) {
    return m_channel->DoWrite(m_side, data, size, count);
}

inline void FakeIpcEndpoint::Close() {
    m_channel->Hangup(m_side);
}

inline bool FakeIpcEndpoint::IsOpen() {
    std::lock_guard<std::recursive_mutex> lock(m_channel->m_mutex);
    return !m_channel->m_closed[m_side] && !m_channel->PeerGone(m_side);
}

}  // namespace plexaro::testing
