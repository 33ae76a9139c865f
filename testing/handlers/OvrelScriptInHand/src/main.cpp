// OvrelScriptInHand: the Ovrel edition's input handler for tests. Every 50 ms once active it
// looks for the file named by PLEXARO_TEST_FEED; each line "<record set> <record> <field>
// <value>" is one client update: the value goes into layer 1 and the update is numbered
// (OvrelUpdate) with a tag holding the line's number, all lines in one data transaction; then
// the file is removed. A line "nakall" refuses every queued update. The handler's answers are
// log lines:
//   "Update <n> of <record>: accepted" / "refused"
//   "Answer ACK <record> tag <n> value <v>", "Answer NAK <record> tag <n> code <c>",
//   "Answer throttle <record> tag <n> code <c>", "Drop record <record>".

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/FtolMsgs.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

class COvrelScriptInHand : public nvlhand::CHandlerBase {
public:
    COvrelScriptInHand() : CHandlerBase(1) {
        SetConfig(nvlhand::CHandlerBaseConfig{50});
        if (const char* feed = std::getenv("PLEXARO_TEST_FEED")) m_feed = feed;
    }

    void OnActivate(int) override { m_active = true; }

    void OnTimerTick() override {
        if (!m_active || m_feed.empty() || !std::filesystem::exists(m_feed)) return;
        Play(m_feed);
        std::error_code ignored;
        std::filesystem::remove(m_feed, ignored);
    }

    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }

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

    bool m_active = false;
    std::string m_feed;
    std::int32_t m_lines = 0;
};

}  // namespace

int main() {
    COvrelScriptInHand handler;
    return handler.Run();
}
