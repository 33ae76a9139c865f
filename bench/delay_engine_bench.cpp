// The delay engine and its files alone: 20-field record updates (the stream form of a data
// transaction, as the output pipeline hands them over) delayed and released in blocks.
//
//   BM_DelayRawMappedCopy  baseline: the same bytes copied into a mapped, pre-allocated 10 MB
//                          file and read back, wrapping around; no engine, no check values.
//   BM_DelayRawFreshFiles  baseline: the same copies into new 10 MB files (created, allocated,
//                          mapped, then deleted when full), i.e. with the page faults of
//                          fresh file pages but still without check values.
//   BM_DelayAndRelease     `block` updates delayed (each stamped 1 ms apart), then one tick
//                          releases them all to a callback that reads every byte; files are
//                          created, filled, closed and deleted as the series rolls on.
//   BM_DelayOnly           DelayData alone (the files roll over and are kept).
// Counters: updates/s and field updates/s; time per iteration / block = time per update.
// Nothing in these paths calls msync; the views are written back by the system.

#include <DelayKit/DelayKit.h>

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLMemoryMappedFile.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/Value.h>
#include <PlexaroTesting/TempInstallation.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nvl::delayengine;

constexpr int kFieldsPerUpdate = 20;

// One record update of 20 double fields in its stream form.
std::vector<unsigned char> TwentyFieldUpdate() {
    nvldata::CDataXact xact;
    std::vector<nvldata::CValue> values;
    values.reserve(kFieldsPerUpdate);
    for (int f = 0; f < kFieldsPerUpdate; ++f) values.emplace_back(1.2345 + f);
    xact.BeginEdit(nvldata::CDataXact::ent_Handler, "PriceFeed");
    xact.BeginEdit(nvldata::CDataXact::ent_RecordSet, "FX");
    xact.BeginEdit(nvldata::CDataXact::ent_Record, "EUR=");
    for (int f = 0; f < kFieldsPerUpdate; ++f) xact.UpdateField(f + 1, 0, values[f]);
    xact.EndEdit(nvldata::CDataXact::ent_Record);
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    nvlipcrt::CRoutingFrame frame;
    xact.Stream(out, frame);
    return memory.CopyBuffer();
}

// A private folder for the engine's files.
struct TempFolder {
    plexaro::testing::TempInstallation installation;
    const fs::path path = installation.Root();
};

class SteppingClock : public btl::IClock {
public:
    uint32_t GetTickCount() const override { return 0; }
    int64_t GetUtcTime_ns() const override { return FileTimeToUnixTime_ns(now); }
    uint64_t now = UnixTimeToFileTime(1'797'000'000, 0);
};

class ReadingCallback : public IDelayKitCallback {
public:
    void OnDelayExpired(const std::vector<CDelayDataItem*>& items) override {
        for (const CDelayDataItem* item : items) {
            const unsigned char* data = item->GetData();
            const uint64_t size = item->GetDataSize();
            uint64_t sum = 0;
            for (uint64_t i = 0; i < size; i += 8) sum += data[i];
            benchmark::DoNotOptimize(sum);
            ++released;
        }
    }
    uint64_t released = 0;
};

void SetCounters(benchmark::State& state, int64_t updates, size_t blockBytes) {
    state.counters["updates/s"] =
        benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kIsRate);
    state.counters["fields/s"] = benchmark::Counter(static_cast<double>(updates) * kFieldsPerUpdate,
                                                    benchmark::Counter::kIsRate);
    state.counters["ns/update"] = benchmark::Counter(
        static_cast<double>(updates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes/update"] = static_cast<double>(blockBytes);
}

void BM_DelayRawMappedCopy(benchmark::State& state) {
    const auto block = TwentyFieldUpdate();
    const int64_t perIteration = state.range(0);
    TempFolder folder;
    const std::string path = (folder.path / "raw.bin").string();
    btl::BTLMemoryMappedFile file(btl::BTLMemoryMappedFile::CreateNewFileForWrite(path.c_str()),
                                  true, path, 10'485'760);
    unsigned char* base = file.GetPointer<unsigned char>(0);
    const uint64_t size = file.GetSizeOfFile();
    uint64_t at = 0;
    std::vector<uint64_t> offsets(static_cast<size_t>(perIteration));
    for (auto _ : state) {
        for (int64_t i = 0; i < perIteration; ++i) {
            if (at + block.size() > size) at = 0;
            std::memcpy(base + at, block.data(), block.size());
            offsets[static_cast<size_t>(i)] = at;
            at += block.size();
        }
        for (int64_t i = 0; i < perIteration; ++i) {
            const unsigned char* data = base + offsets[static_cast<size_t>(i)];
            uint64_t sum = 0;
            for (uint64_t k = 0; k < block.size(); k += 8) sum += data[k];
            benchmark::DoNotOptimize(sum);
        }
    }
    SetCounters(state, static_cast<int64_t>(state.iterations()) * perIteration, block.size());
}
BENCHMARK(BM_DelayRawMappedCopy)->Arg(1000);

void BM_DelayRawFreshFiles(benchmark::State& state) {
    const auto block = TwentyFieldUpdate();
    const int64_t perIteration = state.range(0);
    TempFolder folder;
    std::unique_ptr<btl::BTLMemoryMappedFile> file;
    std::string path;
    int serial = 0;
    unsigned char* base = nullptr;
    uint64_t at = 0;
    uint64_t size = 0;
    std::vector<const unsigned char*> copies(static_cast<size_t>(perIteration));
    for (auto _ : state) {
        for (int64_t i = 0; i < perIteration; ++i) {
            if (file == nullptr || at + block.size() > size) {
                if (file != nullptr) {
                    // As the engine does with a file it deletes: no write-back on close.
                    ::unlink(path.c_str());
                    ::madvise(base, static_cast<size_t>(size), MADV_REMOVE);
                    file.reset();
                }
                path = (folder.path / ("raw" + std::to_string(serial++))).string();
                file = std::make_unique<btl::BTLMemoryMappedFile>(
                    btl::BTLMemoryMappedFile::CreateNewFileForWrite(path.c_str()), true, path,
                    10'485'760);
                base = file->GetPointer<unsigned char>(0);
                size = file->GetSizeOfFile();
                at = 0;
            }
            std::memcpy(base + at, block.data(), block.size());
            copies[static_cast<size_t>(i)] = base + at;
            at += block.size();
        }
        for (int64_t i = 0; i < perIteration; ++i) {
            const unsigned char* data = copies[static_cast<size_t>(i)];
            uint64_t sum = 0;
            for (uint64_t k = 0; k < block.size(); k += 8) sum += data[k];
            benchmark::DoNotOptimize(sum);
        }
    }
    SetCounters(state, static_cast<int64_t>(state.iterations()) * perIteration, block.size());
}
BENCHMARK(BM_DelayRawFreshFiles)->Arg(1000);

void BM_DelayAndRelease(benchmark::State& state) {
    const auto block = TwentyFieldUpdate();
    const int64_t perIteration = state.range(0);
    TempFolder folder;
    SteppingClock clock;
    ReadingCallback callback;
    CDelayKit kit;
    kit.SetClock(&clock);
    if (!kit.Initialise(folder.path.string(), "bench_", &callback)) std::abort();
    kit.SetDelayPeriod(1);
    kit.SetForceSend(false);
    for (auto _ : state) {
        for (int64_t i = 0; i < perIteration; ++i) {
            clock.now += 10'000;  // 1 ms
            if (!kit.DelayData(block.data(), block.size())) std::abort();
        }
        clock.now += kFileTimeUnitsPerSecond;
        kit.TimerTick();
    }
    if (callback.released != static_cast<uint64_t>(state.iterations() * perIteration)) {
        state.SkipWithError("not every update was released");
    }
    SetCounters(state, static_cast<int64_t>(state.iterations()) * perIteration, block.size());
}
BENCHMARK(BM_DelayAndRelease)->Arg(1000)->Arg(20000);

void BM_DelayOnly(benchmark::State& state) {
    const auto block = TwentyFieldUpdate();
    TempFolder folder;
    SteppingClock clock;
    ReadingCallback callback;
    CDelayKit kit;
    kit.SetClock(&clock);
    if (!kit.Initialise(folder.path.string(), "bench_", &callback)) std::abort();
    kit.SetDelayPeriod(86400);
    kit.SetForceSend(false);
    for (auto _ : state) {
        clock.now += 10'000;
        if (!kit.DelayData(block.data(), block.size())) std::abort();
    }
    SetCounters(state, static_cast<int64_t>(state.iterations()), block.size());
}
BENCHMARK(BM_DelayOnly)->Iterations(100'000);

}  // namespace

BENCHMARK_MAIN();
