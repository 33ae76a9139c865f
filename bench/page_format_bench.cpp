// Page formatting's hot path: one value formatted into its cell of a 24 × 80 page image, and a
// refresh of the page's 20 data rows × 4 cells, each beside a raw memcpy of the same bytes into
// a page buffer.

#include <PLXPageFormatEngine/PFSPageImage.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int c_rows = 24;
constexpr int c_cols = 80;
constexpr int c_dataRows = 20;
constexpr int c_cellsPerRow = 4;
constexpr int c_cellWidth = c_cols / c_cellsPerRow;

// A clock that costs nothing, so the figures show formatting and not the system clock.
class FixedClock : public btl::IClock {
public:
    uint32_t GetTickCount() const override { return 0; }
    int64_t GetUtcTime_ns() const override { return 1'800'000'000'000'000'000; }
};

void BM_PFSApplyUpdate_TextCell(benchmark::State& state) {
    FixedClock clock;
    CPFSPageImage page("BENCH", c_rows, c_cols, 0, &clock);
    const qz::QZString value("EUR/USD SPOT");
    const CPFSFormatDef fmt(0, 2, 20, c_cellWidth, 0, 0, 0, 0, -2);
    for (auto _ : state) {
        page.ApplyUpdate(value, fmt);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c_cellWidth);
}
BENCHMARK(BM_PFSApplyUpdate_TextCell);

void BM_PFSApplyUpdate_PriceCell(benchmark::State& state) {
    FixedClock clock;
    CPFSPageImage page("BENCH", c_rows, c_cols, 0, &clock);
    const qz::QZString value("1.083456");
    const CPFSFormatDef fmt(0, 2, 20, c_cellWidth, 0, 0, 2, 1, 4);
    for (auto _ : state) {
        page.ApplyUpdate(value, fmt);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c_cellWidth);
}
BENCHMARK(BM_PFSApplyUpdate_PriceCell);

void BM_RawMemcpy_Cell(benchmark::State& state) {
    std::vector<char> image(c_rows * c_cols, ' ');
    char cell[c_cellWidth];
    std::memset(cell, 'x', sizeof cell);
    for (auto _ : state) {
        std::memcpy(image.data() + 2 * c_cols + 20, cell, sizeof cell);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c_cellWidth);
}
BENCHMARK(BM_RawMemcpy_Cell);

void BM_PFSApplyUpdate_FullPage(benchmark::State& state) {
    FixedClock clock;
    CPFSPageImage page("BENCH", c_rows, c_cols, 0, &clock);
    std::vector<CPFSFormatDef> cells;
    for (int r = 0; r < c_dataRows; ++r) {
        for (int c = 0; c < c_cellsPerRow; ++c) {
            cells.emplace_back(0, r + 2, c * c_cellWidth, c_cellWidth, 0, 0, 2, 1, 4);
        }
    }
    const qz::QZString value("1.083456");
    for (auto _ : state) {
        for (const CPFSFormatDef& fmt : cells) page.ApplyUpdate(value, fmt);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c_dataRows * c_cols);
}
BENCHMARK(BM_PFSApplyUpdate_FullPage);

void BM_RawMemcpy_FullPage(benchmark::State& state) {
    std::vector<char> image(c_rows * c_cols, ' ');
    char cell[c_cellWidth];
    std::memset(cell, 'x', sizeof cell);
    for (auto _ : state) {
        for (int r = 0; r < c_dataRows; ++r) {
            for (int c = 0; c < c_cellsPerRow; ++c) {
                std::memcpy(image.data() + (r + 2) * c_cols + c * c_cellWidth, cell, sizeof cell);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c_dataRows * c_cols);
}
BENCHMARK(BM_RawMemcpy_FullPage);

}  // namespace

BENCHMARK_MAIN();
