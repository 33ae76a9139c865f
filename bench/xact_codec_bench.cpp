// Encoding and decoding of one typical update: a record of 20 fields (longs, doubles, decimals
// and two short strings), streamed in its message as a receiver gets it from the router, then
// read back as the receiver does. Rates are bytes of the framed message per second (each byte encoded once and
// decoded once). The raw baseline copies the same bytes out and back in with memcpy: the speed
// of touching them at all.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/Decimal.h>

#include <Brantel/BTLBinaryStream.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using nvldata::CDataXact;
using nvldata::CDataXactInfo;
using nvldata::CValue;

constexpr std::uint64_t kFields = 20;

std::vector<CValue> TypicalValues() {
    std::vector<CValue> values;
    for (std::uint64_t fid = 0; fid < kFields; ++fid) {
        switch (fid % 5) {
            case 0:
                values.emplace_back(static_cast<std::int32_t>(1000 + fid));
                break;
            case 1:
            case 2:
                values.emplace_back(101.25 + static_cast<double>(fid));
                break;
            case 3:
                values.emplace_back(nvldata::CDecimal(static_cast<std::int32_t>(9950 + fid)));
                break;
            default:
                values.emplace_back(fid == 4 ? std::string("EUR") : std::string("XLON"),
                                    CValue::orh_ASCII);
                break;
        }
    }
    return values;
}

void Build(CDataXact& xact, const std::vector<CValue>& values) {
    xact.Reset();
    xact.BeginEdit(CDataXact::ent_Handler, "Feed");
    xact.BeginEdit(CDataXact::ent_RecordSet, "Equities");
    xact.BeginEdit(CDataXact::ent_Record, "VOD.L");
    for (std::uint64_t fid = 0; fid < kFields; ++fid) xact.UpdateField(fid, 0, values[fid]);
    xact.EndEdit(CDataXact::ent_Record);
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
}

void BM_XactEncodeDecode(benchmark::State& state) {
    const std::vector<CValue> values = TypicalValues();
    CDataXact xact;
    Build(xact, values);
    CDataXact reading;
    btl::BTLBinaryMemoryWriter wire;
    std::size_t bytes = 0;
    for (auto _ : state) {
        nvldata::msgs::CHSendMsg message(CDataXactInfo::type_DataUpdate, xact, 1);
        wire.ClearBuffer();
        btl::BTLBinaryOutStream out(&wire);
        message.Stream(out);

        reading.Reset();
        nvldata::msgs::CHSendMsg received(reading);
        btl::BTLBinaryMemoryReader source(wire.GetData(), wire.GetSize());
        btl::BTLBinaryInStream in(&source);
        received.Stream(in);
        bytes = wire.GetSize();
        benchmark::DoNotOptimize(reading.GetOpsCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_update"] = static_cast<double>(bytes);
}
BENCHMARK(BM_XactEncodeDecode);

// The same number of bytes copied into a buffer and out again.
void BM_RawCopySameBytes(benchmark::State& state) {
    const std::vector<CValue> values = TypicalValues();
    CDataXact xact;
    Build(xact, values);
    btl::BTLBinaryMemoryWriter wire;
    {
        nvldata::msgs::CHSendMsg message(CDataXactInfo::type_DataUpdate, xact, 1);
        btl::BTLBinaryOutStream out(&wire);
        message.Stream(out);
    }
    const std::vector<unsigned char> source(wire.GetData(), wire.GetData() + wire.GetSize());
    std::vector<unsigned char> middle(source.size());
    std::vector<unsigned char> back(source.size());
    for (auto _ : state) {
        std::memcpy(middle.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), middle.data(), middle.size());
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawCopySameBytes);

}  // namespace

BENCHMARK_MAIN();
