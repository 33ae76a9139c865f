#pragma once

// A classic handler for in-process tests: records every callback as one line of text, and a
// helper that configures its handler node through the configuration model (which the framework
// mirrors into the data model) without running the process.

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroClassicAdapter/HXBGHandler.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>

#include <functional>
#include <string>
#include <vector>

namespace classictest {

inline std::string Describe(const nvlclassic::CVSRecordData& data) {
    std::string out = std::string(data.GetName()) + (data.IsImage() ? " image" : "") + " {";
    auto it = data.GetVSFieldDataIter();
    bool first = true;
    while (nvlclassic::CVSFieldData* field = it()) {
        out += (first ? "" : ",") + std::string(field->GetName()) + "=" + field->GetValue();
        first = false;
    }
    return out + "}";
}

class CRecordingHandler : public nvlclassic::CHXBGHandler {
public:
    explicit CRecordingHandler(int flags, nvlclassic::StatusPageDef* pages = nullptr,
                               int pageCount = 0)
        : CHXBGHandler(pages, pageCount, nullptr, 0, flags) {}

    nvlhand::CHandlerBase& Real() { return GetRealHandler(); }
    nvldata::CData& Data() { return Real().GetDataModel(); }
    nvldata::CHandler& Node() { return *Real().GetHandler(); }
    using CHXBGHandler::GetHandlerStatusPage;
    using CHXBGHandler::QueueStaticRecordAdd;

    std::vector<std::string> events;
    bool triggerAdds = false;
    int overlengthAnswer = 1;
    std::vector<std::string> statusText;  // one text per page
    std::vector<std::string> startupDefs;

    void OnChainFileAddHdlr(const qz::QZString& r, const qz::QZString& rs, int count) override {
        events.push_back("ChainAdd " + S(rs) + "/" + S(r) + " " + std::to_string(count));
    }
    void OnChainFileDropHdlr(const qz::QZString& r, const qz::QZString& rs) override {
        events.push_back("ChainDrop " + S(rs) + "/" + S(r));
    }

protected:
    void OnStartup(const qz::QZString& config,
                   qz::TPtrDlistIterator<nvlclassic::CVSRecordDef>& defs) override {
        while (nvlclassic::CVSRecordDef* def = defs()) {
            std::string text = S(def->GetRecordSet()) + ":" + def->GetName() + ":" +
                               std::to_string(def->IsDynamic()) + ":";
            auto fields = def->GetVSFieldDefsIter();
            while (nvlclassic::CVSFieldDef* field = fields()) {
                text +=
                    std::string(field->GetName()) + "(" + std::to_string(field->GetLength()) + ")";
                if (field->GetVSRecordDef() != def) text += "!owner";
            }
            startupDefs.push_back(text);
        }
        events.push_back("Startup [" + S(config) + "]");
    }
    void OnShutdown() override { events.push_back("Shutdown"); }
    void OnTimer() override { events.push_back("Timer"); }
    void OnCommand(unsigned int, const char*, const char*, const char*, const char*, int,
                   int) override {}
    void OnTemplateAdd(const qz::QZString& name) override {
        events.push_back("TemplateAdd " + S(name));
    }
    void OnTemplateDrop(const qz::QZString& name, HXBGTemplateType type,
                        const nvldata::CRecordSet&) override {
        events.push_back("TemplateDrop " + S(name) + " " + std::to_string(type));
    }
    void OnStaticRecordUpdate(const qz::QZString& rs, nvlclassic::CVSRecordData& data) override {
        events.push_back("StaticUpdate " + S(rs) + " " + Describe(data));
    }
    void OnStaticRecordAdd(const qz::QZString& rs, const qz::QZString& r) override {
        events.push_back("StaticAdd " + S(rs) + "/" + S(r));
    }
    void OnStaticRecordAdd(const qz::QZString& rs, nvlclassic::CVSRecordData& data) override {
        events.push_back("StaticAddData " + S(rs) + " " + Describe(data));
    }
    void OnStaticRecordDropEx(const qz::QZString& rs, const qz::QZString& r,
                              const nvldata::CRecord&) override {
        events.push_back("StaticDrop " + S(rs) + "/" + S(r));
    }
    void OnDynamicRecordUpdate(const qz::QZString& rs, const qz::QZString& r,
                               nvlclassic::CVSRecordData& data) override {
        events.push_back("DynUpdate " + S(rs) + "/" + S(r) + " " + Describe(data));
    }
    bool NeedTriggerAddNotification(const qz::QZString&, const qz::QZString&,
                                    nvldata::CRecord&) override {
        return triggerAdds;
    }
    void OnDynamicRecordAdd(const qz::QZString& rs, const qz::QZString& r,
                            nvlclassic::CVSRecordData& data) override {
        events.push_back("DynAdd " + S(rs) + "/" + S(r) + " " + Describe(data));
    }
    void OnDynamicRecordDropEx(const qz::QZString& rs, const qz::QZString& r,
                               const nvldata::CRecord&) override {
        events.push_back("DynDrop " + S(rs) + "/" + S(r));
    }
    int OnGetStatusPage(int index, qz::QZString& text) override {
        events.push_back("StatusPage " + std::to_string(index));
        if (static_cast<std::size_t>(index) < statusText.size()) {
            text = statusText[static_cast<std::size_t>(index)].c_str();
        }
        return 1;
    }
    void OnFtolActivate() override { events.push_back("FtolActivate"); }
    int OnPageRowDecode(const char* field, int& row) override {
        if (std::string(field).rfind("ROW", 0) != 0) return 0;
        row = std::stoi(std::string(field).substr(3));
        return 1;
    }

private:
    static std::string S(const qz::QZString& s) { return std::string(s.data(), s.length()); }
};

// Runs `build` on the handler's configuration node inside one initial-configuration
// transaction (the handler node is created on first use).
inline void Configure(nvlhand::CHandlerBase& handler,
                      const std::function<void(nvlcfg::CHandler&)>& build) {
    nvldata::CScopedDataXact scope(handler.GetDataModel(),
                                   nvldata::CDataXactInfo::type_InitialConfig);
    nvlcfg::CHandler* node =
        handler.GetConfigModel().Handlers().FindByName(handler.GetHandlerName());
    if (node == nullptr) node = &handler.GetConfigModel().Handlers().Add(handler.GetHandlerName());
    build(*node);
}

// Adds a record set with string fields ("NAME:length" or "NAME") and records.
inline nvlcfg::CRecordSet& AddRecordSet(nvlcfg::CHandler& handler, const std::string& name,
                                        const std::vector<std::string>& fields,
                                        const std::vector<std::string>& records,
                                        bool dynamic = false) {
    nvlcfg::CRecordSet& recordSet = handler.RecordSets().Add(name);
    recordSet.Properties().SetPropertyBool(nvlcfg::CRecordSet::DynRecdBased, dynamic, true);
    for (const std::string& entry : fields) {
        const auto colon = entry.find(':');
        nvlcfg::CField& field = recordSet.Fields().Add(entry.substr(0, colon));
        if (colon != std::string::npos) {
            field.Properties().SetPropertyLong(nvlcfg::CField::Length,
                                               std::stoi(entry.substr(colon + 1)), true);
        }
    }
    for (const std::string& record : records) recordSet.Records().Add(record);
    return recordSet;
}

}  // namespace classictest
