// OvrelPrintOutHand: the Ovrel edition's output handler for tests. It contributes every update
// of a record whose layer-0 "NUVOLAR_SEQ_NO" changes, answering each contribution at once as
// the record's rule says, and reports the outcome through its contribution feedback. Rules and
// table entries come from the file named by PLEXARO_TEST_CONTROL (looked for every 50 ms, then
// removed), one per line:
//   "rule <record> ack"             ACK (the default)
//   "rule <record> nak <code>"      NAK with the code
//   "rule <record> throttle <code>" throttle ACK with the code
//   "rule <record> split"           two contributions for the update, both ACKed
//   "status <record> <code>"        the record's code in the shared record status table
//   "drop <record>"                 removes it from the table
//   "fill <count>"                  code 7 for <count> generated long names (fills the table)
// Input status data from the input handler is logged as "Input status <name> <counter 0> flag
// <0|1>" and answered with a status page of two lines: "Status of <name>" and "Counted <counter
// 0>".
// Log lines: "Contributed <record> seq <n>", "Feedback state <0|1>".

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/RecordStatusTable.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/OvrelMsgs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class COvrelPrintOutHand : public nvlhand::CHandlerBase, public nvldata::IDataChangeValues {
public:
    COvrelPrintOutHand() : CHandlerBase(2) {
        SetConfig(nvlhand::CHandlerBaseConfig{50});
        if (const char* control = std::getenv("PLEXARO_TEST_CONTROL")) m_control = control;
    }
    ~COvrelPrintOutHand() override {
        if (m_listening) GetDataModel().GetChangeNotifier().DeregisterValues(*this, 0);
    }

    void OnStartup() override {
        GetDataModel().GetChangeNotifier().RegisterValues(*this, 0);
        m_listening = true;
    }

    void OnActivate(int) override { AsyncFeedbackConfigure({420, 405, 400, 3, 2, 1}, 1, 9999, 0); }

    void OnAsyncFeedbackState(bool available) override {
        btl::LogInfo("Feedback state %d", available ? 1 : 0);
        if (available) AsyncFeedbackOnContributionState(ovrel::EOutputHandlerState(1));
    }

    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override {
        if (layer != 0 || fieldDef.GetName() != nvlconst::GetNuvolarSequenceNumberField()) return;
        const std::string& text = field.GetValueString(0);
        if (text.empty()) return;
        const auto sequence = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
        btl::LogInfo("Contributed %s seq %d", record.GetName().c_str(), sequence);
        const std::vector<std::string>& rule = m_rules[record.GetName()];
        const std::string verb = rule.empty() ? "ack" : rule[0];
        const int code = rule.size() > 1 ? std::atoi(rule[1].c_str()) : 0;
        const std::int32_t first = ++m_contributions;
        AsyncFeedbackOnContribution(record, first, sequence);
        if (verb == "split") {
            const std::int32_t second = ++m_contributions;
            AsyncFeedbackOnContribution(record, second, sequence);
            AsyncFeedbackOnACK(record, first, 0);
            AsyncFeedbackOnACK(record, second, 0);
        } else if (verb == "nak") {
            AsyncFeedbackOnNAK(record, first, code);
        } else if (verb == "throttle") {
            AsyncFeedbackOnThrottleACK(record, first, code, 1, 2, 3, 4);
        } else {
            AsyncFeedbackOnACK(record, first, 0);
        }
    }

    void OnOvrelInputStatusMessage(const ovrel::COvrelStatusData& status, bool flag) override {
        const auto counted = static_cast<unsigned long long>(status.counters[0]);
        btl::LogInfo("Input status %s %llu flag %d", status.name.c_str(), counted, flag ? 1 : 0);
        ovrel::COvrelStatusPage page;
        page.lines = {"Status of " + status.name, "Counted " + std::to_string(counted)};
        OvrelSendStatusPage(page);
    }

    void OnTimerTick() override {
        if (m_control.empty() || !std::filesystem::exists(m_control)) return;
        std::ifstream lines(m_control);
        std::string line;
        while (std::getline(lines, line)) Control(line);
        std::error_code ignored;
        std::filesystem::remove(m_control, ignored);
    }

    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }

private:
    void Control(const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.size() >= 3 && words[0] == "rule") {
            m_rules[words[1]] = std::vector<std::string>(words.begin() + 2, words.end());
        } else if (words.size() == 3 && words[0] == "status") {
            ovrel::RecordStatus status;
            status.code = std::atoi(words[2].c_str());
            OvrelSetRecordStatus(words[1], status);
        } else if (words.size() == 2 && words[0] == "fill") {
            const int count = std::atoi(words[1].c_str());
            ovrel::RecordStatus status;
            status.code = 7;
            for (int n = 0; n < count; ++n)
                OvrelSetRecordStatus("F" + std::to_string(n) + "-" + std::string(240, 'x'), status);
        } else if (words.size() == 2 && words[0] == "drop") {
            OvrelDropRecordStatus(words[1]);
        } else {
            btl::LogErr("Control [%s] not understood", line.c_str());
            return;
        }
        btl::LogInfo("Control [%s] applied", line.c_str());
    }

    bool m_listening = false;
    std::string m_control;
    std::map<std::string, std::vector<std::string>> m_rules;
    std::int32_t m_contributions = 0;
};

}  // namespace

int main() {
    COvrelPrintOutHand handler;
    return handler.Run();
}
