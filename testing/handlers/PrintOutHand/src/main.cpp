// PrintOutHand: an output handler for tests. It prints one line per change of a field on
// layer 0 ("<record set> <record> <field> = <value>") to standard output and to its log.
//
// Stop behaviour for tests: it acknowledges every stop request at once, unless the
// environment variable PLEXARO_TEST_STOP_ACK is "never".

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class CPrintOutHand : public nvlhand::CHandlerBase, public nvldata::IDataChangeValues {
public:
    CPrintOutHand() : CHandlerBase(2) {
        const char* ack = std::getenv("PLEXARO_TEST_STOP_ACK");
        m_acknowledge = ack == nullptr || std::strcmp(ack, "never") != 0;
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
        std::printf("%s %s %s = %s\n", recordSet.GetName().c_str(), record.GetName().c_str(),
                    fieldDef.GetName().c_str(), value.c_str());
        std::fflush(stdout);
        btl::LogInfo("Printed %s %s %s = %s", recordSet.GetName().c_str(), record.GetName().c_str(),
                     fieldDef.GetName().c_str(), value.c_str());
    }

    void OnStopRequested(std::uint32_t ms) override {
        btl::LogInfo("OnStopRequested(%u)", ms);
        if (m_acknowledge) ShutdownComplete();
    }

private:
    bool m_acknowledge = true;
    bool m_listening = false;
};

}  // namespace

int main() {
    CPrintOutHand handler;
    return handler.Run();
}
