// Log entries per second: full entries to a real file in a temporary folder, against a raw
// write(2) of an entry of the same size; and the cost of an entry that the level filters out.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "Brantel/BTLLogging.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

std::string g_folder;

void BM_LogEntry(benchmark::State& state) {
    int64_t n = 0;
    for (auto _ : state) {
        btl::LogErr("Record %s field %d update rejected: value %lld out of range", "EUR=", 22,
                    static_cast<long long>(++n));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntry);
BENCHMARK(BM_LogEntry)->Threads(4);

void BM_FilteredEntry(benchmark::State& state) {
    for (auto _ : state) btl::LogDbg("Record %s field %d", "EUR=", 22);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilteredEntry);

// Baseline: one write(2) of an entry of the same size to an appended file.
void BM_RawWrite(benchmark::State& state) {
    const std::string path = g_folder + "/raw.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const char entry[] =
        "Error\t\t09:07:03.045\t05/03/2024\r\nRecord EUR= field 22 update rejected: value 1234 "
        "out of range\r\n\r\n";
    for (auto _ : state) {
        if (::write(fd, entry, sizeof entry - 1) < 0) state.SkipWithError("write failed");
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawWrite);

}  // namespace

int main(int argc, char** argv) {
    std::optional<plexaro::testing::TempInstallation> folder(std::in_place);
    g_folder = folder->Root().string();
    btl::InitializeLoggingDir("Bench", false, g_folder.c_str(), false, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    btl::ShutdownLogging();
    folder.reset();
    return 0;
}
