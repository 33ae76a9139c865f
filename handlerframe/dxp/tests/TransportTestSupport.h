#pragma once

// A data transport on a real configuration and data model, without a handler process: the
// host is a plain event manager, and the handler "OUT" has an output layer 0 and an input
// layer 1, one record set "RS" with fields F0..F4 and records R1 and R2. A value listener on
// layer 0 records what the handler's protocol code would see.

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLEventManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/ManualClock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"

namespace dxptest {

using nvldata::CDataXactInfo;
using nvldata::CScopedDataXact;
using nvlhand::impl::dxp::CDataTransport;

class TestHost : public nvlhand::impl::dxp::IDataTransportHost {
public:
    btl::BTLEventManager& GetEvtMgr() override { return evtMgr; }
    const nvlhand::CVPIManager& GetVPIManager() const override { return vpi; }
    nvlhand::CHandlerStatusManager* GetHandlerStatusManager() override { return status; }
    nvldata::CHandler* GetHandler() override { return handler; }

    btl::BTLEventManager evtMgr;
    nvlhand::CVPIManager vpi{nullptr};
    nvldata::CHandler* handler = nullptr;
    // Null: the handler has no status tree.
    nvlhand::CHandlerStatusManager* status = nullptr;
};

// Every layer-0 write, as "record.field=value".
class OutputWatch : public nvldata::IDataChangeValues {
public:
    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override {
        writes.push_back(record.GetName() + "." + fieldDef.GetName() + "=" +
                         field.GetValue(layer).GetRawString());
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(writes);
        return out;
    }
    std::vector<std::string> writes;
};

struct Pipeline {
    explicit Pipeline(bool attachWatch = true) {
        data.SetClock(clock);
        configHandler = &config.Handlers().Add("OUT");
        configSet = &configHandler->RecordSets().Add("RS");
        handler = &data.Handlers().Add("OUT");
        host.handler = handler;
        handler->AllocateLayer("Outgoing Data");
        handler->AllocateLayer("Incoming Data");
        recordSet = &handler->RecordSets().Add("RS");
        for (int k = 0; k < 5; ++k) recordSet->FieldDefs().Add("F" + std::to_string(k));
        r1 = &recordSet->Records().Add("R1");
        r2 = &recordSet->Records().Add("R2");
        if (attachWatch) data.GetChangeNotifier().RegisterValues(watch, 0);
    }
    ~Pipeline() { data.GetChangeNotifier().DeregisterValues(watch, 0); }

    // Writes name=value pairs into the input layer of a record in one data transaction.
    void Write(nvldata::CRecord& record,
               std::initializer_list<std::pair<const char*, const char*>> values) {
        CScopedDataXact scope(data, CDataXactInfo::type_DataUpdate);
        for (const auto& [name, value] : values)
            record.GetField(name).SetValueString(1, value, nvldata::CValue::orh_ASCII);
    }
    std::string Out(nvldata::CRecord& record, const char* field) {
        return record.GetField(field).GetValue(0).GetRawString();
    }
    bool OutNull(nvldata::CRecord& record, const char* field) {
        return record.GetField(field).GetValue(0).IsNull();
    }
    nvlhand::impl::dxp::CCacheRecordSetStatus& SetCache() {
        return *transport.RecordSetCacheOf(*recordSet);
    }

    plexaro::testing::LogCapture log;
    // The clock the test moves by hand.
    plexaro::testing::ManualClock clock;
    TestHost host;
    nvlcfg::CConfig config;
    nvldata::CData data{true};
    CDataTransport transport{host, config, data};
    OutputWatch watch;
    nvlcfg::CHandler* configHandler = nullptr;
    nvlcfg::CRecordSet* configSet = nullptr;
    nvldata::CHandler* handler = nullptr;
    nvldata::CRecordSet* recordSet = nullptr;
    nvldata::CRecord* r1 = nullptr;
    nvldata::CRecord* r2 = nullptr;
};

}  // namespace dxptest
