// Plays an input handler that persists its records: handler "IN", record set "RS" with fields
// BID (storage 10) and NAME (storage 8), records R1 to R3. It stores the values, the last one
// longer than its column, writes the file named by argv[1] to say it is done, and waits to be
// killed. Checksums are computed at every change (timeout 0).
#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "HandlerFrame/InputHandlerPersist.h"

namespace {
class Host : public nvlhand::ihpersist::IInputPersistHost {
public:
    Host(nvldata::CData& data, nvldata::CHandler& handler) : m_data(data), m_handler(handler) {}
    const std::string& GetPersistHandlerName() const override { return m_handler.GetName(); }
    nvldata::CData& GetPersistDataModel() override { return m_data; }
    nvldata::CHandler& GetPersistDataHandler() override { return m_handler; }

private:
    nvldata::CData& m_data;
    nvldata::CHandler& m_handler;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    btl::InitializeLoggingDir("ihpersist_peer", false, "", true, true);
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("IN");
    handler.AllocateLayer("Output");
    handler.AllocateLayer("Input");
    Host host(data, handler);
    auto persist =
        std::make_unique<nvlhand::ihpersist::CInputHandlerPersist>(host, 1024, 2, 2.0, 2500);
    persist->SetChecksumTimeout(0);
    persist->StartPersistence(false);
    nvldata::CRecordSet* rs = nullptr;
    {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_ConfigChange);
        rs = &handler.RecordSets().Add("RS");
        rs->FieldDefs().Add("BID").Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, 10,
                                                       true);
        rs->FieldDefs().Add("NAME").Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, 8,
                                                        true);
        for (const char* name : {"R1", "R2", "R3"}) rs->Records().Add(name);
    }
    persist->FinaliseInputHandlerPersistence();
    auto set = [&](const char* record, const char* field, const std::string& value) {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
        rs->Records().GetByName(record).GetField(field).SetValueString(1, value,
                                                                       nvldata::CValue::orh_ASCII);
    };
    for (int i = 0; i < 100; ++i) {
        set("R1", "BID", std::to_string(100 + i));
        set("R2", "BID", std::to_string(200 + i));
    }
    set("R3", "NAME", "short");
    set("R2", "NAME", "a name that outgrew its column");
    std::ofstream(argv[1]) << "done\n";
    for (;;) ::pause();
}
