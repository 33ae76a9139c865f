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

// Setting a double field value, after the field held a double ("same_kind") or a string
// ("over_string": the kind changes every time), and with its text read after each set.
void BM_ValueSetDouble(benchmark::State& state, bool overString, bool readText) {
    CValue value;
    const std::string text = "12.5";
    double x = 1.25;
    for (auto _ : state) {
        if (overString) value.SetString(text, CValue::orh_ASCII);
        value.SetDouble(x);
        if (readText) benchmark::DoNotOptimize(value.GetRawString().data());
        benchmark::DoNotOptimize(value);
        x += 0.5;
    }
}
BENCHMARK_CAPTURE(BM_ValueSetDouble, same_kind, false, false);
BENCHMARK_CAPTURE(BM_ValueSetDouble, over_string, true, false);
BENCHMARK_CAPTURE(BM_ValueSetDouble, then_text, false, true);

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

// One decimal operation per iteration on fixed operands.
void BM_Decimal(benchmark::State& state, char op, const char* left, const char* right) {
    const CDecimal a{std::string(left)};
    const CDecimal b{std::string(right)};
    for (auto _ : state) {
        switch (op) {
            case '+':
                benchmark::DoNotOptimize(a + b);
                break;
            case '*':
                benchmark::DoNotOptimize(a * b);
                break;
            default:
                benchmark::DoNotOptimize(a / b);
                break;
        }
    }
}
// Operands of different scales: the aligned sum is formed first.
BENCHMARK_CAPTURE(BM_Decimal, add_rescaled, '+', "1234.5", "0.000000000000001");
BENCHMARK_CAPTURE(BM_Decimal, multiply, '*', "101.25", "1500.5");
// A product beyond 96 bits and 28 places: rescaled with rounding.
BENCHMARK_CAPTURE(BM_Decimal, multiply_wide, '*', "1.2345678901234567890123456789",
                  "9.8765432109876543210987654321");
BENCHMARK_CAPTURE(BM_Decimal, divide_exact, '/', "101.25", "4");
// A quotient with no end: 28 places.
BENCHMARK_CAPTURE(BM_Decimal, divide_repeating, '/', "101.25", "3");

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
