// PrintOutHand: an output handler for tests and benchmarks. It prints one line per change of a
// field on layer 0 ("<record set> <record> <field> = <value>") to standard output and to its
// log. Environment variables:
//   PLEXARO_TEST_STOP_ACK  "never": stop requests are not acknowledged (else at once);
//   PLEXARO_TEST_CONTROL   a file looked for every 50 ms: each line ("suspend|resume handler",
//                          "suspend|resume recordset <RS>", "suspend|resume record <RS> <R>")
//                          switches a suspension, then the file is removed (write it elsewhere
//                          and rename it into place);
//   PLEXARO_TEST_LATENCY   a file: instead of printing, each layer-0 value is read as the
//                          CLOCK_MONOTONIC ns of its write at the input handler, and at shutdown
//                          the file receives "<count> <first ns> <last ns> <p50 ns> <p99 ns>".

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class CPrintOutHand : public nvlhand::CHandlerBase, public nvldata::IDataChangeValues {
public:
    CPrintOutHand() : CHandlerBase(2) {
        SetConfig(nvlhand::CHandlerBaseConfig{50});
        const char* ack = std::getenv("PLEXARO_TEST_STOP_ACK");
        m_acknowledge = ack == nullptr || std::strcmp(ack, "never") != 0;
        if (const char* control = std::getenv("PLEXARO_TEST_CONTROL")) m_control = control;
        if (const char* latency = std::getenv("PLEXARO_TEST_LATENCY")) {
            m_latencyFile = latency;
            m_latencies.reserve(1 << 20);
        }
    }
    ~CPrintOutHand() override {
        if (m_listening) GetDataModel().GetChangeNotifier().DeregisterValues(*this, 0);
    }

    void OnStartup() override {
        GetDataModel().GetChangeNotifier().RegisterValues(*this, 0);
        m_listening = true;
    }

    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override {
        const std::string& value = field.GetValueString(layer);
        if (!m_latencyFile.empty()) {
            const std::int64_t now = MonotonicNs();
            const std::int64_t written = std::strtoll(value.c_str(), nullptr, 10);
            if (written <= 0) return;
            if (m_latencies.empty()) m_first = now;
            m_last = now;
            m_latencies.push_back(now - written);
            return;
        }
        std::printf("%s %s %s = %s\n", recordSet.GetName().c_str(), record.GetName().c_str(),
                    fieldDef.GetName().c_str(), value.c_str());
        std::fflush(stdout);
        btl::LogInfo("Printed %s %s %s = [%s]", recordSet.GetName().c_str(),
                     record.GetName().c_str(), fieldDef.GetName().c_str(), value.c_str());
    }

    void OnTimerTick() override {
        if (m_control.empty() || !std::filesystem::exists(m_control)) return;
        std::ifstream lines(m_control);
        std::string line;
        while (std::getline(lines, line)) Control(line);
        std::error_code ignored;
        std::filesystem::remove(m_control, ignored);
    }

    void OnStopRequested(std::uint32_t ms) override {
        btl::LogInfo("OnStopRequested(%u)", ms);
        if (m_acknowledge) ShutdownComplete();
    }

    void OnShutdown() override {
        if (m_latencyFile.empty()) return;
        std::vector<std::int64_t> sorted = m_latencies;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double q) {
            return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(q * (sorted.size() - 1))];
        };
        std::ofstream out(m_latencyFile);
        out << sorted.size() << ' ' << m_first << ' ' << m_last << ' ' << at(0.5) << ' ' << at(0.99)
            << '\n';
    }

private:
    void Control(const std::string& line) {
        std::istringstream words(line);
        std::string verb, kind, recordSetName, recordName;
        words >> verb >> kind >> recordSetName >> recordName;
        const bool suspend = verb == "suspend";
        nvldata::CHandler* handler = GetHandler();
        if (handler == nullptr || (!suspend && verb != "resume")) return;
        try {
            if (kind == "handler") {
                SuspendHandler(*handler, suspend);
            } else if (kind == "recordset") {
                SuspendRecordset(handler->RecordSets().GetByName(recordSetName), suspend);
            } else if (kind == "record") {
                SuspendRecord(
                    handler->RecordSets().GetByName(recordSetName).Records().GetByName(recordName),
                    suspend);
            }
            btl::LogInfo("Control [%s] applied", line.c_str());
        } catch (const std::exception& error) {
            btl::LogErr("Control [%s] not applied - %s", line.c_str(), error.what());
        }
    }

    bool m_acknowledge = true;
    bool m_listening = false;
    std::string m_control;
    std::string m_latencyFile;
    std::vector<std::int64_t> m_latencies;
    std::int64_t m_first = 0;
    std::int64_t m_last = 0;
};

}  // namespace

int main() {
    CPrintOutHand handler;
    return handler.Run();
}
