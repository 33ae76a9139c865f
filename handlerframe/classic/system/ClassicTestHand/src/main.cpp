// ClassicTestHand: a classic input handler for tests. It logs every classic callback it
// receives ("Classic <callback> ..."). On its first timer tick it writes BID of record EUR= of
// record set PRICES and a record of a record set that does not exist, and logs each result;
// on the second it drops record GBP=. It acknowledges the stop request when OnShutdown returns.
// It offers commands on its handler status item (control ID 700) and publishes one status page
// of two rows: the number of commands received and the first text of the last one.

#include <Brantel/BTLLogging.h>
#include <PlexaroClassicAdapter/HXBGHandler.h>
#include <PlexaroCore/StatusDataItem.h>

#include <string>

namespace {

nvlclassic::StatusPageDef g_pages[] = {{"Commands", 2}};

class CClassicTestHand : public nvlclassic::CHXBGHandler {
public:
    CClassicTestHand() : CHXBGHandler(g_pages, 1, nullptr, 0, HXBG_INPUT) {}

protected:
    void OnStartup(const qz::QZString& config,
                   qz::TPtrDlistIterator<nvlclassic::CVSRecordDef>& defs) override {
        int count = 0;
        while (defs() != nullptr) ++count;
        btl::LogInfo("Classic OnStartup config=[%s] definitions=%d", config.data(), count);
        if (nvlstatus::CStatusDataItem* page = GetHandlerStatusPage(0)) {
            btl::LogInfo("Classic status page 0 item %llu",
                         static_cast<unsigned long long>(page->GetIndex()));
        }
    }
    void OnShutdown() override { btl::LogInfo("Classic OnShutdown"); }
    void OnTimer() override {
        ++m_ticks;
        if (m_ticks == 1) {
            btl::LogInfo("Classic OnTimer first");
            nvlclassic::CVSRecordData good("EUR=", "PRICES", 0, 0, nullptr);
            good.AddFieldData(new nvlclassic::CVSFieldData("BID", "1.2345"));
            btl::LogInfo("Classic VSUpstream EUR= result %d", VSUpstream(good, nullptr));
            nvlclassic::CVSRecordData bad("X", "NOSUCH", 0, 0, nullptr);
            bad.AddFieldData(new nvlclassic::CVSFieldData("BID", "1"));
            btl::LogInfo("Classic VSUpstream NOSUCH result %d", VSUpstream(bad, nullptr));
            qz::QZString value("none");
            GetVSFieldValue("EUR=", "DYN_REC_NAME", value);
            btl::LogInfo("Classic GetVSFieldValue EUR= DYN_REC_NAME [%s]", value.data());
        } else if (m_ticks == 2) {
            btl::LogInfo("Classic DropRecord GBP= result %d", DropRecord("GBP=", "PRICES"));
        }
    }
    void OnCommand(unsigned int command, const char* recordSet, const char* record,
                   const char* text1, const char* text2, int number1, int number2) override {
        btl::LogInfo("Classic OnCommand %u [%s] [%s] [%s] [%s] %d %d", command, recordSet, record,
                     text1, text2, number1, number2);
        ++m_commands;
        m_lastText = text1;
    }
    void OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) override {
        item.SetControlId(700);
        btl::LogInfo("Classic OnSetHandlerControlID");
    }
    void OnTemplateAdd(const qz::QZString& name) override {
        btl::LogInfo("Classic OnTemplateAdd %s", name.data());
    }
    void OnStaticRecordAdd(const qz::QZString& set, const qz::QZString& record) override {
        btl::LogInfo("Classic OnStaticRecordAdd %s/%s", set.data(), record.data());
    }
    void OnStaticRecordDrop(const qz::QZString& set, const qz::QZString& record) override {
        btl::LogInfo("Classic OnStaticRecordDrop %s/%s", set.data(), record.data());
    }
    int OnGetStatusPage(int, qz::QZString& text) override {
        const std::string lines =
            "Commands " + std::to_string(m_commands) + "\nLast [" + m_lastText + "]\n";
        text = lines.c_str();
        return 0;
    }

private:
    int m_ticks = 0;
    int m_commands = 0;
    std::string m_lastText;
};

}  // namespace

int main() {
    CClassicTestHand handler;
    return handler.Run();
}
