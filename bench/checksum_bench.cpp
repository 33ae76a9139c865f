#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Brantel/BTLChecksum.h"

// The system checksum over a stored item, against a plain copy and a plain byte sum of the same
// buffer, so the figures read as a ratio.

namespace {

std::vector<char> MakeBuffer(size_t size) {
    std::vector<char> buffer(size);
    uint32_t x = 12345;
    for (auto& b : buffer) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    return buffer;
}

void BM_Checksum(benchmark::State& state) {
    const auto buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t sum = 0;
        btl::Checksum(buffer.data(), buffer.size(), &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Checksum)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_ChecksumText(benchmark::State& state) {
    const auto buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text = btl::Checksum(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ChecksumText)->Arg(64)->Arg(4096);

void BM_Hash(benchmark::State& state) {
    const auto buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    const std::string text(buffer.begin(), buffer.end());
    for (auto _ : state) {
        benchmark::DoNotOptimize(btl::Hash(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Hash)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_RawMemcpy(benchmark::State& state) {
    const auto buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    std::vector<char> copy(buffer.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RawMemcpy)->Arg(64)->Arg(4096)->Arg(1 << 20);

// A byte loop with a carried dependency like the checksum's, without its key arithmetic.
void BM_RawByteSum(benchmark::State& state) {
    const auto buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const char b : buffer) {
            sum = sum * 31u + static_cast<unsigned char>(b);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RawByteSum)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
