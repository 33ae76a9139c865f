// The framed message driver's hot path: frame a message into the write queue, hand it to the
// channel, read it back through the peer's read queue and decode it. The channel is an
// in-memory loopback, so the figures are the driver's own cost. The baseline copies the same
// bytes twice with memcpy (into the channel and out of it), as the driver must at least do.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Brantel/BTLIpcMsgDriverEx.h"

namespace {

// One direction of an in-memory link: Write appends, the peer's Read takes from the front.
class LoopbackIO : public btl::IBTLIpcIO {
public:
    btl::HANDLE GetHandle() const override { return btl::kInvalidHandle; }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override { return true; }
    void SetSink(btl::IBTLIpcIOSink* sink) override { m_sink = sink; }
    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override {
        count = 0;
        const size_t available = m_peer->m_buffer.size() - m_peer->m_readPos;
        if (available == 0) return eIpcIOWouldBlock;
        count = std::min<uint64_t>(size, available);
        std::memcpy(buffer, m_peer->m_buffer.data() + m_peer->m_readPos, count);
        m_peer->m_readPos += count;
        if (m_peer->m_readPos == m_peer->m_buffer.size()) {
            m_peer->m_buffer.clear();
            m_peer->m_readPos = 0;
        }
        return eIpcIOSuccess;
    }
    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override {
        m_buffer.insert(m_buffer.end(), data, data + size);
        count = size;
        return eIpcIOSuccess;
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    bool ReadRemoteName(std::string&) override { return false; }

    void Pump() {
        while (m_peer->m_readPos < m_peer->m_buffer.size()) m_sink->OnIpcIORead();
    }

    LoopbackIO* m_peer = nullptr;

private:
    btl::IBTLIpcIOSink* m_sink = nullptr;
    std::vector<unsigned char> m_buffer;
    size_t m_readPos = 0;
};

// A message like the system's data updates: a few numbers and a text.
class UpdateMsg : public btl::IBTLIpcMsg {
public:
    explicit UpdateMsg(size_t textBytes = 0) : m_text(textBytes, 'x') {}
    uint32_t GetMsgId() const override { return 42; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteUInt(m_id);
        out.WriteInt64(m_time);
        out.WriteDouble(m_price);
        out.WriteUInt(static_cast<uint32_t>(m_text.size()));
        out.WriteBytes(m_text.data(), m_text.size());
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadUInt(m_id);
        in.ReadInt64(m_time);
        in.ReadDouble(m_price);
        uint32_t size = 0;
        in.ReadUInt(size);
        m_text.resize(size);
        in.ReadBytes(m_text.data(), size);
    }

private:
    uint32_t m_id = 7;
    int64_t m_time = 123456789;
    double m_price = 101.25;
    std::string m_text;
};

class DecodingSink : public btl::IBTLIpcMsgDriverExSink {
public:
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t, uint32_t) override {
        driver->ReadMsg(&m_message);
        ++m_count;
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}
    size_t m_count = 0;

private:
    UpdateMsg m_message;
};

void BM_FramedDriverRoundTrip(benchmark::State& state) {
    LoopbackIO a;
    LoopbackIO b;
    a.m_peer = &b;
    b.m_peer = &a;
    DecodingSink sinkA;
    DecodingSink sinkB;
    btl::BTLIpcMsgDriverEx driverA(&a, btl::eWriteImmediate, &sinkA, 16);
    btl::BTLIpcMsgDriverEx driverB(&b, btl::eWriteImmediate, &sinkB, 16);
    const UpdateMsg message(static_cast<size_t>(state.range(0)));
    constexpr int kBatch = 64;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) driverA.WriteMsg(message);
        b.Pump();
    }
    benchmark::DoNotOptimize(sinkB.m_count);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * (24 + state.range(0)));
}
BENCHMARK(BM_FramedDriverRoundTrip)->Arg(16)->Arg(256)->Arg(4096);

void BM_MemcpyBaseline(benchmark::State& state) {
    const size_t bytes = 24 + static_cast<size_t>(state.range(0));
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> wire(bytes);
    std::vector<unsigned char> target(bytes);
    constexpr int kBatch = 64;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(wire.data(), source.data(), bytes);
            benchmark::ClobberMemory();
            std::memcpy(target.data(), wire.data(), bytes);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * bytes);
}
BENCHMARK(BM_MemcpyBaseline)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
