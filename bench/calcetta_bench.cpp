// Calcetta's per-update path: a formula parsed once, then evaluated after each field update
// through a 50-field lookup. Each formula runs beside a raw baseline: the same computation
// written directly with the CValue operators (and the format engine) over the same lookup.
// Counters: allocs_per_eval, the heap allocations of the timed loop per evaluation. The parse
// of a 60-byte formula is measured as well.

#include <benchmark/benchmark.h>

#include <Calcetta/Calcetta.h>
#include <PlexaroCore/FormatConfig.h>
#include <PlexaroCore/FormatEngine.h>
#include <PlexaroCore/ValueArithmetic.h>
#include <PlexaroTesting/AllocationCounter.h>

#include <cmath>
#include <string>
#include <unordered_map>

namespace {

using nvl::calcetta::CParser;
using nvl::calcetta::CStoredExpression;
using nvldata::CValue;

// A record of 50 fields: BID, ASK, NAME and F3..F49, found by name.
class RecordLookup : public nvl::calcetta::IFieldLookup {
public:
    RecordLookup() {
        m_fields["BID"].SetDouble(1.2345);
        m_fields["ASK"].SetDouble(1.2350);
        m_fields["NAME"].SetString("Acme Industries", CValue::orh_ASCII);
        for (int f = 3; f < 50; ++f) m_fields["F" + std::to_string(f)].SetLong(f);
        m_bid = &m_fields["BID"];
    }
    CValue& GetValue(CValue& result, const std::string& name) const override {
        auto it = m_fields.find(name);
        if (it == m_fields.end()) throw nvl::calcetta::FieldNotFound(name);
        result = it->second;
        return result;
    }
    CValue& GetPreviousValue(CValue& result, size_t, const std::string&) const override {
        result.SetNull();
        throw nvl::calcetta::OutOfRange();
    }
    // One field update: the bid moves by a tick and back.
    void Update(std::uint64_t i) { m_bid->SetDouble((i & 1) ? 1.2346 : 1.2345); }

private:
    std::unordered_map<std::string, CValue> m_fields;
    CValue* m_bid = nullptr;
};

const char* const c_formulas[] = {
    "(BID + ASK) / 2",
    "Round((BID + ASK) / 2, 0.0001)",
    "If(BID > ASK, Raise(\"crossed\"), ImpliedPrice(BID, ASK, 4))",
    "Format(BID, \"#,##0.0000\")",
    "Left(NAME, 3) & \"-\" & ToUpper(NAME)",
};

void ReportAllocations(benchmark::State& state, std::size_t allocations) {
    state.counters["allocs_per_eval"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

void BM_Evaluate(benchmark::State& state) {
    const std::string formula = c_formulas[state.range(0)];
    state.SetLabel(formula);
    CParser parser;
    std::shared_ptr<CStoredExpression> expression;
    size_t position = 0;
    nvl::calcetta::EErrorClue clue;
    if (!parser.Parse(formula, position, expression, clue)) {
        state.SkipWithError("formula does not parse");
        return;
    }
    RecordLookup lookup;
    CValue result;
    expression->Evaluate(result, lookup);  // warm-up: scratch values and caches exist
    std::uint64_t i = 0;
    std::size_t allocations = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (auto _ : state) {
            lookup.Update(++i);
            benchmark::DoNotOptimize(expression->Evaluate(result, lookup));
        }
        allocations = counter.Count();
    }
    ReportAllocations(state, allocations);
}
BENCHMARK(BM_Evaluate)->DenseRange(0, 4);

// The same five computations written by hand with the value operators.
struct Direct {
    RecordLookup lookup;
    CValue bid, ask, name, two{std::int32_t{2}}, result;
    nvldata::CFormatEngine priceEngine, formatEngine;
    std::string a, b, text;

    Direct() {
        nvldata::CFormatConfig price;
        price.SetInputString("0.0000");
        priceEngine.SetRule(price.GetFormatRule());
        nvldata::CFormatConfig format;
        format.SetInputString("#,##0.0000");
        formatEngine.SetRule(format.GetFormatRule());
    }

    const CValue& Run(int which) {
        switch (which) {
            case 0:
                lookup.GetValue(bid, "BID");
                lookup.GetValue(ask, "ASK");
                result = (bid + ask) / two;
                break;
            case 1: {
                lookup.GetValue(bid, "BID");
                lookup.GetValue(ask, "ASK");
                result = (bid + ask) / two;
                const double q = result.GetDouble() / 0.0001;
                result.SetDouble((q >= 0 ? std::floor(q + 0.5) : std::ceil(q - 0.5)) * 0.0001);
                break;
            }
            case 2: {
                lookup.GetValue(bid, "BID");
                lookup.GetValue(ask, "ASK");
                if (ask < bid) throw nvl::calcetta::UserException("crossed");
                CValue::EOrigReprHint hint = CValue::orh_ASCII;
                a = bid.GetRawString();
                priceEngine.Apply(bid, a, hint);
                b = ask.GetRawString();
                priceEngine.Apply(ask, b, hint);
                text = a;
                text += '-';
                text.append(b, b.size() - 2, 2);
                result.SetString(text, CValue::orh_ASCII);
                break;
            }
            case 3: {
                lookup.GetValue(bid, "BID");
                CValue::EOrigReprHint hint = CValue::orh_ASCII;
                text = bid.GetRawString();
                formatEngine.Apply(bid, text, hint);
                result.SetString(text, hint);
                break;
            }
            default: {
                lookup.GetValue(name, "NAME");
                const std::string& n = name.GetRawString();
                text.assign(n, 0, 3);
                text += '-';
                for (char c : n) text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
                result.SetString(text, CValue::orh_ASCII);
            }
        }
        return result;
    }
};

void BM_DirectBaseline(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(c_formulas[which]);
    Direct direct;
    direct.Run(which);
    std::uint64_t i = 0;
    std::size_t allocations = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (auto _ : state) {
            direct.lookup.Update(++i);
            benchmark::DoNotOptimize(direct.Run(which));
        }
        allocations = counter.Count();
    }
    ReportAllocations(state, allocations);
}
BENCHMARK(BM_DirectBaseline)->DenseRange(0, 4);

// Parsing a formula of 60 bytes.
void BM_Parse60Bytes(benchmark::State& state) {
    const std::string formula = "Round((BID + ASK) / 2, 0.0001) + Max(F3, F4) * 2 - F45 / 3.0";
    state.SetLabel(std::to_string(formula.size()) + " bytes");
    CParser parser;
    std::shared_ptr<CStoredExpression> expression;
    size_t position = 0;
    nvl::calcetta::EErrorClue clue;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Parse(formula, position, expression, clue));
    }
    if (position != formula.size()) state.SkipWithError("formula does not parse");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(formula.size()));
}
BENCHMARK(BM_Parse60Bytes);

}  // namespace
BENCHMARK_MAIN();
