#include <benchmark/benchmark.h>

#include <PlexaroCore/FormatConfig.h>
#include <PlexaroCore/FormatEngine.h>
#include <PlexaroCore/ValueCalendar.h>

#include <cstdio>
#include <string>

// One field format per operation, as output handlers apply it to every field of every update,
// against a plain snprintf("%.2f") of the same number so the figures read as a ratio.

namespace {

nvldata::CFormatEngine MakeEngine(const char* format) {
    nvldata::CFormatConfig config;
    config.SetInputString(format);
    nvldata::CFormatEngine engine;
    engine.SetRule(config.GetFormatRule());
    return engine;
}

const double c_prices[4] = {1234567.891, 0.5, 999.995, -42.125};

// The value's raw text is already cached: the layout alone.
void BM_FormatNumberCachedText(benchmark::State& state) {
    nvldata::CFormatEngine engine = MakeEngine("#,##0.00");
    nvldata::CValue values[4] = {nvldata::CValue(c_prices[0]), nvldata::CValue(c_prices[1]),
                                 nvldata::CValue(c_prices[2]), nvldata::CValue(c_prices[3])};
    std::string text;
    nvldata::CValue::EOrigReprHint hint;
    std::size_t i = 0;
    for (auto _ : state) {
        text.clear();
        engine.Apply(values[i++ & 3], text, hint);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatNumberCachedText);

// A fresh double each time: its text is built ("%.9f", trimmed), then laid out.
void BM_FormatNumberFreshDouble(benchmark::State& state) {
    nvldata::CFormatEngine engine = MakeEngine("#,##0.00");
    nvldata::CValue value;
    std::string text;
    nvldata::CValue::EOrigReprHint hint;
    std::size_t i = 0;
    for (auto _ : state) {
        value.SetDouble(c_prices[i++ & 3]);
        text.clear();
        engine.Apply(value, text, hint);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatNumberFreshDouble);

void BM_SnprintfBaseline(benchmark::State& state) {
    char buf[64];
    std::size_t i = 0;
    for (auto _ : state) {
        const int n = std::snprintf(buf, sizeof buf, "%.2f", c_prices[i++ & 3]);
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SnprintfBaseline);

void BM_FormatDateTime(benchmark::State& state) {
    nvldata::CFormatEngine engine = MakeEngine("DD/MM/YYYY hh:mm:ss.fff");
    using namespace boost::posix_time;
    const nvldata::CValue value(boost::local_time::local_date_time(
        ptime(boost::gregorian::date(2024, 1, 5), hours(14) + minutes(3) + milliseconds(250)),
        nullptr));
    std::string text;
    nvldata::CValue::EOrigReprHint hint;
    for (auto _ : state) {
        engine.Apply(value, text, hint);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatDateTime);

}  // namespace

BENCHMARK_MAIN();
