// OvrelScriptInHand: the Ovrel edition's input handler for tests. Every 50 ms once active it
// looks for the file named by PLEXARO_TEST_FEED; each line "<record set> <record> <field>
// <value>" is one client update: the value goes into layer 1 and the update is numbered
// (OvrelUpdate) with a tag holding the line's number, all lines in one data transaction; then
// the file is removed. A line "nakall" refuses every queued update; a line "status <name>
// <count>" sends input status data of that name with the count as its first counter (logged as
// "Sent input status <name>"), and the status page that comes back is logged as "Status page
// <line>|<line>...". The handler's answers are log lines:
//   "Update <n> of <record>: accepted" / "refused"
//   "Backup transaction <type name>" for each data transaction ending before activation
//   (the backup of a fault-tolerant pair replaying its partner);
//   "Answer ACK <record> tag <n> value <v>", "Answer NAK <record> tag <n> code <c>",
//   "Answer throttle <record> tag <n> code <c>", "Drop record <record>".
// At a stop request, when PLEXARO_TEST_DUMP names a file, the handler writes its data model
// there: one line "<record set> <record> <field> <layer-1 value>" per field, sorted.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/FtolMsgs.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/OvrelMsgs.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CLineTag : public ovrel::ITagData {
public:
    void Stream(btl::IBTLOutStream& out) const override { out.WriteInt(line); }
    void Stream(btl::IBTLInStream& in) override { in.ReadInt(line); }
    std::int32_t line = 0;
};

int LineOf(ovrel::ITagData* tag) {
    return tag == nullptr ? -1 : static_cast<CLineTag*>(tag)->line;
}

class COvrelScriptInHand : public nvlhand::CHandlerBase, public nvldata::IDataChangeXact {
public:
    COvrelScriptInHand() : CHandlerBase(1) {
        SetConfig(nvlhand::CHandlerBaseConfig{50});
        if (const char* feed = std::getenv("PLEXARO_TEST_FEED")) m_feed = feed;
        if (const char* dump = std::getenv("PLEXARO_TEST_DUMP")) m_dump = dump;
    }
    ~COvrelScriptInHand() override {
        if (m_listening) GetDataModel().GetChangeNotifier().DeregisterXact(*this);
    }

    void OnStartup() override {
        GetDataModel().GetChangeNotifier().RegisterXact(*this);
        m_listening = true;
    }
    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData& data) override {
        if (!m_active)
            btl::LogInfo("Backup transaction %s",
                         nvldata::GetXactTypeName(data.GetXactInfo().GetType()));
    }
    void OnXactEnded(const nvldata::CData&) override {}

    void OnActivate(int) override { m_active = true; }

    void OnTimerTick() override {
        if (!m_active || m_feed.empty() || !std::filesystem::exists(m_feed)) return;
        Play(m_feed);
        std::error_code ignored;
        std::filesystem::remove(m_feed, ignored);
    }

    void OnStopRequested(std::uint32_t) override {
        if (!m_dump.empty()) Dump();
        ShutdownComplete();
    }

    nvldata::CRecord* GetDataRecord(const std::string& name) override {
        nvldata::CHandler* handler = GetHandler();
        if (handler == nullptr) return nullptr;
        for (nvldata::CRecordSet& recordSet : handler->RecordSets())
            if (nvldata::CRecord* record = recordSet.Records().FindByName(name)) return record;
        return nullptr;
    }
    void OnSendACK(nvldata::CRecord& record, ovrel::ITagData* tag, int value, bool) override {
        btl::LogInfo("Answer ACK %s tag %d value %d", record.GetName().c_str(), LineOf(tag), value);
    }
    void OnSendThrottle(nvldata::CRecord& record, ovrel::ITagData* tag, int code, int, int, int,
                        int) override {
        btl::LogInfo("Answer throttle %s tag %d code %d", record.GetName().c_str(), LineOf(tag),
                     code);
    }
    void OnSendNAK(nvldata::CRecord& record, ovrel::ITagData* tag, int code) override {
        btl::LogInfo("Answer NAK %s tag %d code %d", record.GetName().c_str(), LineOf(tag), code);
    }
    void OnDropRecord(nvldata::CRecord& record) override {
        btl::LogInfo("Drop record %s", record.GetName().c_str());
    }
    void OnOvrelOutputStatusPage(const ovrel::COvrelStatusPage& page) override {
        std::string text;
        for (const std::string& line : page.lines) text += (text.empty() ? "" : "|") + line;
        btl::LogInfo("Status page %s", text.c_str());
    }
    void CreateFtolUpdateTag(std::shared_ptr<ovrel::ITagData>& tag) override {
        tag = std::make_shared<CLineTag>();
    }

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
            if (line == "nakall") {
                OvrelNAKAllQueuedInserts();
                continue;
            }
            std::istringstream words(line);
            std::string recordSet, record, field, value;
            if (!(words >> recordSet >> record >> field)) continue;
            if (recordSet == "status") {
                ovrel::COvrelStatusData status;
                status.name = record;
                status.counters[0] = std::strtoull(field.c_str(), nullptr, 10);
                OvrelSendInputStatusData(status, true);
                btl::LogInfo("Sent input status %s", record.c_str());
                continue;
            }
            std::getline(words >> std::ws, value);
            try {
                nvldata::CRecord& target =
                    handler->RecordSets().GetByName(recordSet).Records().GetByName(record);
                target.GetField(field).SetValueASCIIString(GetInputLayer(), value);
                auto tag = std::make_shared<CLineTag>();
                tag->line = ++m_lines;
                const bool accepted = OvrelUpdate(target, tag);
                btl::LogInfo("Update %d of %s: %s", m_lines, record.c_str(),
                             accepted ? "accepted" : "refused");
            } catch (const std::exception& error) {
                btl::LogErr("Script line [%s] not applied - %s", line.c_str(), error.what());
            }
        }
    }

    void Dump() {
        std::vector<std::string> lines;
        if (nvldata::CHandler* handler = GetHandler()) {
            for (nvldata::CRecordSet& recordSet : handler->RecordSets())
                for (nvldata::CRecord& record : recordSet.Records())
                    for (nvldata::CFieldDef& fieldDef : recordSet.FieldDefs())
                        lines.push_back(recordSet.GetName() + " " + record.GetName() + " " +
                                        fieldDef.GetName() + " " +
                                        record.GetField(fieldDef).GetValueString(GetInputLayer()));
        }
        std::sort(lines.begin(), lines.end());
        std::ofstream out(m_dump);
        for (const std::string& line : lines) out << line << '\n';
    }

    bool m_active = false;
    bool m_listening = false;
    std::string m_dump;
    std::string m_feed;
    std::int32_t m_lines = 0;
};

}  // namespace

int main() {
    COvrelScriptInHand handler;
    return handler.Run();
}
