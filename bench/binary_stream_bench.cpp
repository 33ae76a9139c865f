// Encoding and decoding of a 20-field message through the binary streams, against a plain
// memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Brantel/BTLBinaryStream.h"
#include "Brantel/BTLBinaryStreamT.h"

namespace {

// A quote-like message: mixed integers, doubles, flags and short texts.
struct QuoteMsg : btl::IBTLIpcMsg {
    std::int32_t recordId = 4711, fieldCount = 20, sequence = 123456, bidSize = 5, askSize = 7,
                 status = 1;
    std::uint32_t flags = 0x0F, source = 42;
    std::int64_t timeUs = 1700000000123456, tradeTime = 1700000000000000;
    std::uint64_t volume = 98765432;
    double bid = 1.08345, ask = 1.08352, last = 1.08349, change = -0.00012;
    bool stale = false;
    unsigned char version = 3;
    std::string name = "EUR=", venue = "ZRV", comment = "indicative quote";

    std::uint32_t GetMsgId() const override { return 1001; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteUChar(version);
        out.WriteInt(recordId);
        out << name;
        out.WriteInt(fieldCount);
        out.WriteInt(sequence);
        out.WriteDouble(bid);
        out.WriteDouble(ask);
        out.WriteInt(bidSize);
        out.WriteInt(askSize);
        out.WriteDouble(last);
        out.WriteDouble(change);
        out.WriteInt64(timeUs);
        out.WriteInt64(tradeTime);
        out.WriteUInt64(volume);
        out.WriteUInt(flags);
        out.WriteUInt(source);
        out.WriteInt(status);
        out.WriteBool(stale);
        out << venue;
        out << comment;
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadUChar(version);
        in.ReadInt(recordId);
        in >> name;
        in.ReadInt(fieldCount);
        in.ReadInt(sequence);
        in.ReadDouble(bid);
        in.ReadDouble(ask);
        in.ReadInt(bidSize);
        in.ReadInt(askSize);
        in.ReadDouble(last);
        in.ReadDouble(change);
        in.ReadInt64(timeUs);
        in.ReadInt64(tradeTime);
        in.ReadUInt64(volume);
        in.ReadUInt(flags);
        in.ReadUInt(source);
        in.ReadInt(status);
        in.ReadBool(stale);
        in >> venue;
        in >> comment;
    }
};

using BufferOut = btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer>;
using BufferIn = btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer>;

std::vector<unsigned char> EncodedQuote() {
    BufferOut out;
    QuoteMsg().Stream(out);
    return out.CopyBuffer();
}

void BM_EncodeTemplateStream(benchmark::State& state) {
    const QuoteMsg msg;
    BufferOut out;
    for (auto _ : state) {
        out.ClearBuffer();
        out.ResetCount();
        msg.Stream(out);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.GetSize()));
}
BENCHMARK(BM_EncodeTemplateStream);

// What a message driver does: measure, then write.
void BM_MeasureThenEncode(benchmark::State& state) {
    const QuoteMsg msg;
    BufferOut out;
    for (auto _ : state) {
        btl::TBTLBinaryMeasureStream measure;
        msg.Stream(measure);
        out.ClearBuffer();
        out.ResetCount();
        msg.Stream(out);
        benchmark::DoNotOptimize(measure.GetCount());
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.GetSize()));
}
BENCHMARK(BM_MeasureThenEncode);

void BM_EncodeWriterInterfaceStream(benchmark::State& state) {
    const QuoteMsg msg;
    btl::BTLBinaryMemoryWriter writer(256);
    for (auto _ : state) {
        writer.ClearBuffer();
        btl::BTLBinaryOutStream out(&writer);
        msg.Stream(out);
        benchmark::DoNotOptimize(writer.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(writer.GetSize()));
}
BENCHMARK(BM_EncodeWriterInterfaceStream);

void BM_DecodeTemplateStream(benchmark::State& state) {
    const std::vector<unsigned char> bytes = EncodedQuote();
    QuoteMsg msg;
    for (auto _ : state) {
        BufferIn in(bytes.data(), bytes.data() + bytes.size());
        msg.Stream(in);
        benchmark::DoNotOptimize(&msg);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeTemplateStream);

void BM_DecodeReaderInterfaceStream(benchmark::State& state) {
    const std::vector<unsigned char> bytes = EncodedQuote();
    QuoteMsg msg;
    for (auto _ : state) {
        btl::BTLBinaryMemoryReader reader(bytes.data(), bytes.size());
        btl::BTLBinaryInStream in(&reader);
        msg.Stream(in);
        benchmark::DoNotOptimize(&msg);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeReaderInterfaceStream);

// The raw baseline: copying the encoded message's bytes in one block.
void BM_MemcpyBaseline(benchmark::State& state) {
    const std::vector<unsigned char> bytes = EncodedQuote();
    std::vector<unsigned char> target(bytes.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyBaseline);

}  // namespace

BENCHMARK_MAIN();
