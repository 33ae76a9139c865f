#pragma once

// A handler's data model with a status tree, seen through IChainHost, for the chain tests.

#include <HandlerFrame/ChainConfig.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusManager.h>

#include <functional>
#include <list>
#include <string>

namespace chaintest {

struct Host : nvlhand::IChainHost {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    nvlstatus::CStatusManager status;
    std::string name = "H";
    std::function<void(nvldata::CRecordSet&, nvlhand::ChainConfig&)> chainConfig;
    int finalised = 0;

    Host() {
        status.SetStatusRoot(new nvlstatus::CStatusDataItem(
            1, 0, 0, nvlstatus::Handler, nvlstatus::posHandler, nullptr, status.GetNotifier()));
    }
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetDataHandler() override { return &handler; }
    const std::string& GetHandlerName() const override { return name; }
    nvlstatus::CStatusManager* GetStatusManager() override { return &status; }
    void OnGetChainConfig(nvldata::CRecordSet& rs, nvlhand::ChainConfig& config) override {
        if (chainConfig) chainConfig(rs, config);
    }
    void FinaliseRecordSetPersistence(nvldata::CRecordSet&) override { ++finalised; }

    // A dynamic record set with the numbering fields and a status item of its own.
    nvldata::CRecordSet& AddRecordSet(const std::string& rsName, std::int32_t statusId = 0) {
        nvldata::CRecordSet& rs = handler.RecordSets().Add(rsName);
        rs.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
        for (const char* f : {"DYN_REC_INDEX", "ABSOLUTE_PAGE", "ABSOLUTE_ROW"})
            rs.FieldDefs().Add(f);
        if (statusId != 0) {
            status.AddSubItem(static_cast<std::uint64_t>(statusId), 0, 0, nvlstatus::RecordSet,
                              nvlstatus::posRecordSet);
            rs.Properties().SetPropertyLong(nvldata::CRecordSet::prop_StatusId, statusId, true);
        }
        return rs;
    }

    std::list<std::string> Names(const nvldata::CRecordSet& rs) const {
        std::list<std::string> out;
        rs.Records().ForEachItem([&](const nvldata::CRecord& r) { out.push_back(r.GetName()); });
        out.sort();
        return out;
    }

    // Writes link record `link` of `links` as the handler's code would: layer 0, in one
    // transaction. `members` fill LINK_1.. in order.
    void WriteLink(nvldata::CRecordSet& links, const std::string& link,
                   const std::list<std::string>& members, const std::string& next) {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
        nvldata::CRecord* record = links.Records().FindByName(link);
        if (record == nullptr) return;
        int n = 1;
        for (const std::string& m : members) {
            std::string field;
            nvlconst::BuildHandlerChainLinkFieldName(n++, field);
            record->GetField(field).SetValueASCIIString(0, m);
        }
        record->GetField(nvlconst::GetHandlerChainNextLinkRecFieldName())
            .SetValueASCIIString(0, next);
    }
};

}  // namespace chaintest
