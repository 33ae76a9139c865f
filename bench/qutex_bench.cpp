// QUTEX conversion of a mixed Japanese and ASCII text, both ways, against a plain copy of the
// same bytes as the baseline.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "QutexLib/QutexConversion.h"

namespace {

std::u16string MixedText() {
    std::u16string text;
    for (int i = 0; i < 64; ++i) text += u"Price \u6771\u4EAC 123.45 \u3042\u3044 ";
    return text;
}

void BM_CopyBaseline(benchmark::State& state) {
    std::string bytes;
    qutexlib::ConvertUCS2toQUTEX(MixedText(), bytes, qutexlib::eJapanese, nullptr);
    std::string copy;
    for (auto _ : state) {
        copy.assign(bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_QutexDecodeJapanese(benchmark::State& state) {
    std::string bytes;
    qutexlib::ConvertUCS2toQUTEX(MixedText(), bytes, qutexlib::eJapanese, nullptr);
    std::u16string out;
    for (auto _ : state) {
        qutexlib::ConvertQUTEXtoUCS2(bytes, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_QutexEncodeJapanese(benchmark::State& state) {
    const std::u16string text = MixedText();
    std::string out;
    for (auto _ : state) {
        qutexlib::ConvertUCS2toQUTEX(text, out, qutexlib::eJapanese, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void BM_QutexEncodeWithLimit(benchmark::State& state) {
    const std::u16string text = MixedText();
    std::string out;
    qutexlib::QutexConversionProperties props;
    props.SetMaxLength(256);
    for (auto _ : state) {
        qutexlib::ConvertUCS2toQUTEX(text, out, qutexlib::eJapanese, &props);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_CopyBaseline);
BENCHMARK(BM_QutexDecodeJapanese);
BENCHMARK(BM_QutexEncodeJapanese);
BENCHMARK(BM_QutexEncodeWithLimit);
BENCHMARK_MAIN();
