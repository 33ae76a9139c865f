#include <benchmark/benchmark.h>

#include <PlexaroCore/Decimal.h>
#include <PlexaroCore/Value.h>

#include <Brantel/BTLBinaryStreamT.h>

#include <string>

// The per-update work on values: setting a double field value, and the decimal operations
// that prices go through, each per operation. BM_RawDoubleStore and BM_RawDoubleAdd are the
// baselines the figures read against.

namespace {

using nvldata::CDecimal;
using nvldata::CValue;

void BM_RawDoubleStore(benchmark::State& state) {
    double slot = 0.0;
    double x = 1.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        slot = x;
        benchmark::DoNotOptimize(slot);
        x += 0.5;
    }
}
BENCHMARK(BM_RawDoubleStore);

void BM_ValueSetDouble(benchmark::State& state) {
    CValue value;
    double x = 1.25;
    for (auto _ : state) {
        value.SetDouble(x);
        benchmark::DoNotOptimize(value);
        x += 0.5;
    }
}
BENCHMARK(BM_ValueSetDouble);

// A field that last held a string takes a double: the kind changes every time.
void BM_ValueSetDoubleOverString(benchmark::State& state) {
    CValue value;
    const std::string text = "12.5";
    double x = 1.25;
    for (auto _ : state) {
        value.SetString(text, CValue::orh_ASCII);
        value.SetDouble(x);
        benchmark::DoNotOptimize(value);
        x += 0.5;
    }
}
BENCHMARK(BM_ValueSetDoubleOverString);

void BM_ValueCopy(benchmark::State& state) {
    CValue source(123.25);
    source.SetPostUser(1, 2);
    CValue target;
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_ValueCopy);

void BM_ValueDoubleText(benchmark::State& state) {
    CValue value;
    double x = 1.25;
    for (auto _ : state) {
        value.SetDouble(x);
        benchmark::DoNotOptimize(value.GetRawString().data());
        x += 0.5;
    }
}
BENCHMARK(BM_ValueDoubleText);

void BM_ValueStreamDouble(benchmark::State& state) {
    CValue value(123.25);
    btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer> out;
    for (auto _ : state) {
        out.ClearBuffer();
        out.ResetCount();
        value.Stream(out);
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_ValueStreamDouble);

void BM_RawDoubleAdd(benchmark::State& state) {
    double a = 1234.5678;
    const double b = 0.0001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a += b);
    }
}
BENCHMARK(BM_RawDoubleAdd);

void BM_DecimalAdd(benchmark::State& state) {
    CDecimal a(std::string("1234.5678"));
    const CDecimal b(std::string("0.0001"));
    for (auto _ : state) {
        a += b;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_DecimalAdd);

// Operands of different scales, so the aligned sum is formed first.
void BM_DecimalAddRescaled(benchmark::State& state) {
    const CDecimal a(std::string("1234.5"));
    const CDecimal b(std::string("0.000000000000001"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a + b);
    }
}
BENCHMARK(BM_DecimalAddRescaled);

void BM_DecimalMultiply(benchmark::State& state) {
    const CDecimal price(std::string("101.25"));
    const CDecimal quantity(std::string("1500.5"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(price * quantity);
    }
}
BENCHMARK(BM_DecimalMultiply);

// A product beyond 96 bits and 28 places: rescaled with rounding.
void BM_DecimalMultiplyWide(benchmark::State& state) {
    const CDecimal a(std::string("1.2345678901234567890123456789"));
    const CDecimal b(std::string("9.8765432109876543210987654321"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a * b);
    }
}
BENCHMARK(BM_DecimalMultiplyWide);

void BM_DecimalDivideExact(benchmark::State& state) {
    const CDecimal a(std::string("101.25"));
    const CDecimal b(std::string("4"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a / b);
    }
}
BENCHMARK(BM_DecimalDivideExact);

// A quotient with no end: 28 places.
void BM_DecimalDivideRepeating(benchmark::State& state) {
    const CDecimal a(std::string("101.25"));
    const CDecimal b(std::string("3"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a / b);
    }
}
BENCHMARK(BM_DecimalDivideRepeating);

void BM_DecimalToText(benchmark::State& state) {
    const CDecimal a(std::string("-1234567.891"));
    std::string text;
    for (auto _ : state) {
        a.ToString(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_DecimalToText);

void BM_DecimalFromText(benchmark::State& state) {
    const std::string text = "-1234567.891";
    CDecimal a;
    for (auto _ : state) {
        a.FromString(text);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_DecimalFromText);

void BM_DecimalFromDouble(benchmark::State& state) {
    double x = 1234.5678;
    CDecimal a;
    for (auto _ : state) {
        a.FromDouble(x);
        benchmark::DoNotOptimize(a);
        x += 0.25;
    }
}
BENCHMARK(BM_DecimalFromDouble);

}  // namespace

BENCHMARK_MAIN();
