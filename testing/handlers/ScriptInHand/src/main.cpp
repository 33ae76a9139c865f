// ScriptInHand: an input handler for tests and benchmarks. Updates are lines
// "<record set> <record> <field> <value...>" written to layer 1 of its records; a line it
// cannot apply is logged as an error and skipped. It is driven by environment variables:
//   PLEXARO_TEST_SCRIPT  a file played, in one data transaction, once the handler is active;
//   PLEXARO_TEST_FEED    a file looked for every 50 ms once active: its lines are played in one
//                        data transaction and the file is removed (write it elsewhere and
//                        rename it into place). A line "go" starts the benchmark run;
//   PLEXARO_TEST_BENCH   "<count> <record set> <field> [<gap us>]": the benchmark run writes
//                        <count> updates, one per data transaction, to the records of the
//                        record set in turn, <gap us> apart (0: as fast as it can); each value
//                        is the CLOCK_MONOTONIC time of its write in ns.
//
// It acknowledges every stop request at once.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMessageQueue.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBenchStep = btl::WM_APP + 1;

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class CScriptInHand : public nvlhand::CHandlerBase {
public:
    CScriptInHand() : CHandlerBase(1) {
        SetConfig(nvlhand::CHandlerBaseConfig{50});
        if (const char* feed = std::getenv("PLEXARO_TEST_FEED")) m_feed = feed;
        if (const char* bench = std::getenv("PLEXARO_TEST_BENCH")) {
            std::istringstream words(bench);
            words >> m_benchCount >> m_benchRecordSet >> m_benchField;
            if (!(words >> m_benchGap_us)) m_benchGap_us = 0;
        }
    }

    void OnActivate(int) override {
        m_active = true;
        const char* path = std::getenv("PLEXARO_TEST_SCRIPT");
        if (path != nullptr) Play(path);
    }

    void OnTimerTick() override {
        if (!m_active || m_feed.empty() || !std::filesystem::exists(m_feed)) return;
        Play(m_feed);
        std::error_code ignored;
        std::filesystem::remove(m_feed, ignored);
    }

    void OnTaskMessage(const btl::MSG& message) override {
        if (message.message != kBenchStep || m_benchRecords.empty()) return;
        // The previous update has been handed to the link by now; pausing here paces the run.
        if (m_benchGap_us != 0 && m_benchWritten != 0) usleep(m_benchGap_us);
        {
            nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
            nvldata::CRecord& record = *m_benchRecords[m_benchWritten % m_benchRecords.size()];
            record.GetField(m_benchField)
                .SetValueASCIIString(GetInputLayer(), std::to_string(MonotonicNs()));
        }
        if (++m_benchWritten < m_benchCount) {
            btl::PostThreadMessage(btl::GetCurrentThreadId(), kBenchStep, 0, 0);
        } else {
            btl::LogInfo("Benchmark run wrote %llu updates",
                         static_cast<unsigned long long>(m_benchWritten));
        }
    }

    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }

private:
    void Play(const std::string& path) {
        std::ifstream script(path);
        nvldata::CHandler* handler = GetHandler();
        if (!script || handler == nullptr) {
            btl::LogErr("Script [%s] cannot be played", path.c_str());
            return;
        }
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
        std::string line;
        while (std::getline(script, line)) {
            if (line == "go") {
                StartBenchmark(*handler);
                continue;
            }
            std::istringstream words(line);
            std::string recordSet, record, field, value;
            if (!(words >> recordSet >> record >> field)) continue;
            std::getline(words >> std::ws, value);
            try {
                handler->RecordSets()
                    .GetByName(recordSet)
                    .Records()
                    .GetByName(record)
                    .GetField(field)
                    .SetValueASCIIString(GetInputLayer(), value);
            } catch (const std::exception& error) {
                btl::LogErr("Script line [%s] not applied - %s", line.c_str(), error.what());
            }
        }
    }

    void StartBenchmark(nvldata::CHandler& handler) {
        nvldata::CRecordSet* recordSet = handler.RecordSets().FindByName(m_benchRecordSet);
        if (m_benchCount == 0 || recordSet == nullptr) {
            btl::LogErr("Benchmark run cannot start: record set [%s] unknown",
                        m_benchRecordSet.c_str());
            return;
        }
        m_benchRecords.clear();
        for (nvldata::CRecord& record : recordSet->Records()) m_benchRecords.push_back(&record);
        m_benchWritten = 0;
        if (!m_benchRecords.empty())
            btl::PostThreadMessage(btl::GetCurrentThreadId(), kBenchStep, 0, 0);
    }

    bool m_active = false;
    std::string m_feed;
    std::uint64_t m_benchCount = 0;
    std::string m_benchRecordSet;
    std::string m_benchField;
    std::vector<nvldata::CRecord*> m_benchRecords;
    std::uint64_t m_benchWritten = 0;
    std::uint32_t m_benchGap_us = 0;
};

}  // namespace

int main() {
    CScriptInHand handler;
    return handler.Run();
}
