#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Brantel/BTLStringUtils.h"

namespace {

void BM_FormatString(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        btl::FormatString(out, "Record %s field %d value %.4f", "EUR=", 22, 1.08345);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FormatString);

void BM_RawSnprintf(benchmark::State& state) {
    char buf[128];
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "Record %s field %d value %.4f", "EUR=", 22, 1.08345);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_RawSnprintf);

}  // namespace

BENCHMARK_MAIN();
