#pragma once

// nvlclassic::impl::CClassicHandImpl: the framework handler of a classic handler program. It
// turns framework events into the classic callbacks of its CHXBGHandler owner and carries out
// the owner's services. Everything runs on the framework's event-loop thread.

#include "ClassicFtolPipe.h"
#include "FieldEncoding.h"

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroClassicAdapter/HXBGHandler.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CPageStripEng;

namespace nvldata {
class CField;
class CFieldDef;
}  // namespace nvldata
namespace nvlstatus {
class CStatusManager;
class CControlParam;
}  // namespace nvlstatus

namespace nvlclassic::impl {

class CSchemaWatcher;
class CClassicUpdater;
class CClassicFtolPipe;
class CStatusPages;

class CClassicHandImpl : public nvlhand::CHandlerBase, private IClassicFtolPipeSink {
public:
    // Ends the process through the fatal log for a value-added handler or for more than one
    // encoding flag.
    CClassicHandImpl(CHXBGHandler* owner, std::uint32_t flags);
    ~CClassicHandImpl() override;

    CHXBGHandler& Owner() { return *m_owner; }
    std::uint32_t GetFlags() const { return m_flags; }
    EFieldEncoding GetFieldEncoding() const { return m_encoding; }
    bool IsStarted() const { return m_started; }
    bool IsOutputGateOpen() const { return m_outputGateOpen; }
    void SetOutputGateOpen(bool open) { m_outputGateOpen = open; }
    CSchemaWatcher* GetWatcher() { return m_watcher.get(); }
    CClassicUpdater* GetUpdater() { return m_updater; }
    qz::TPtrDlistIterator<qz::QZString> GetTemplateNames();

    // Framework events.
    void OnStartup() override;
    void OnActivate(int kind) override;
    void OnTimerTick() override;
    void OnTaskMessage(const btl::MSG& message) override;
    void OnStopRequested(std::uint32_t ms) override;
    // Commands and control IDs the framework leaves to the handler go to the classic callbacks.
    void OnCommand(std::uint64_t command, std::uint64_t option,
                   const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                   nvldata::CRecordSet* recordSet, nvldata::CRecord* record) override;
    void OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) override;
    void OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item,
                                 const nvldata::CRecordSet& recordSet) override;
    void OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                              const nvldata::CRecordSet& recordSet,
                              const nvldata::CRecord& record) override;
    void OnStatusRecordSetRemove(const nvldata::CRecordSet& recordSet,
                                 nvlstatus::CStatusDataItem& item) override;
    void OnStatusRecordRemove(const nvldata::CRecordSet& recordSet, const nvldata::CRecord& record,
                              nvlstatus::CStatusDataItem& item) override;

    // A status command for the handler (from the framework's command delivery): the command
    // value becomes the classic command ID, the parameters the texts and numbers.
    void DeliverCommand(std::uint64_t value, const std::vector<nvlstatus::CControlParam>& params,
                        const nvldata::CRecordSet* recordSet, const nvldata::CRecord* record);

    // Deferred notifications.
    void QueueStaticRecordAdd(const qz::QZString& recordSet, CVSRecordData& data);
    void QueueStaticRecordAdd(const qz::QZString& recordSet, const qz::QZString& record);
    void QueueChainFileAddHdlr(const qz::QZString& record, const qz::QZString& recordSet,
                               int count);

    // Status pages.
    void RegisterStatusPage(const StatusPageDef& page);
    void AddStatusPageDef(const StatusPageDef& page) { m_pageDefs.push_back(page); }
    nvlstatus::CStatusDataItem* GetHandlerStatusPage(std::size_t index);

    // Fault-tolerance pipe.
    void SendFtolPartnerData(qz::GAIpcStreamBuf* data);

    // Record services (the bodies of the owner's services).
    int VSUpstream(CVSRecordData& data, CVSUpstreamErrorHandler* errorHandler);
    int DropRecord(const char* recordName, const char* recordSetName);
    int ClearVSRecord(const char* name);
    int ClearVSRecord(const char* recordSetName, const char* recordName);
    void RefreshVSRecord(const char* name);
    void RefreshVSRecord(const char* recordSetName, const char* recordName);
    void GetVSFieldValue(const char* recordName, const char* fieldName, qz::QZString& value);
    void GetVSFieldValue(const char* recordSetName, const char* recordName, const char* fieldName,
                         qz::QZString& value);
    void GetVSFieldValues(const char* recordName, qz::TValDlist<legacy::CFieldValue>& values);
    void GetVSFieldValues(const char* recordSetName, const char* recordName,
                          qz::TValDlist<legacy::CFieldValue>& values);
    int GetTemplateForRecord(const char* recordName, qz::QZString& templateName);
    int GetTemplateForPFSPage(const char* pageName, qz::QZString& templateName);
    int GetTemplateConfig(const char* templateName, qz::QZString& config,
                          CHXBGHandler::HXBGTemplateType& type, bool report);
    int GetTemplateProperty(const char* templateName, CPrivateProperty& property,
                            CHXBGHandler::HXBGTemplateType& type, bool report);
    int GetTemplateMaxDynRecds(const char* templateName, int& maximum);
    const char* GetHandlerDescription();

    // Page stripping.
    int PSUpstream(CVSRecordData& page);
    int IsPSKnownPage(const char* pageName);
    void GetPSPages(CPageNameVector& pages);
    int IsPFKnownPage(const char* pageName);
    int IsPFKnownPage(const char* recordSetName, const char* pageName);
    void RefreshPSPages();

    // Whether the field belongs to the handler: for an output handler a contributed field, for
    // an input handler one that is not calculated. A field definition that leaves the property
    // unset counts as the handler's.
    bool IsHandlerField(const nvldata::CFieldDef& fieldDef) const;

private:
    void OnFtolPipeConnected() override { m_owner->OnFtolPartnerConnected(); }
    void OnFtolPipeDisconnected() override { m_owner->OnFtolPartnerDisconnected(); }
    void OnFtolPipeData(qz::GAIpcStreamBuf* payload) override {
        m_owner->OnFtolPartnerData(payload);
    }

    struct StaticAddWithData {
        qz::QZString recordSet;
        CVSRecordData data;
    };
    struct StaticAddByName {
        qz::QZString recordSet;
        qz::QZString record;
    };
    struct ChainFileAdd {
        qz::QZString record;
        qz::QZString recordSet;
        int count;
    };

    static std::int32_t ModeFromFlags(std::uint32_t flags);
    nvlstatus::CStatusManager* StatusManager();
    void CreatePageStripEngine();
    void DestroyPageStripEngine();
    void BuildPageFormattingIndex();
    qz::QZString ReadPrivateHandlerConfig();
    void BuildRecordDefs(qz::TPtrDlist<CVSRecordDef>& defs);
    void CreateFtolPipe();
    void FlushDeferred();
    // The record named by one name (dynamic or a static record searched by name); throws the
    // not-found error.
    nvldata::CRecord& FindRecordByOneName(const char* name);
    nvldata::CRecordSet& RecordSetByName(const char* name);
    void ReadField(const nvldata::CField& field, std::uint64_t layer, qz::QZString& out) const;

    CHXBGHandler* m_owner;
    std::uint32_t m_flags;
    std::unique_ptr<CSchemaWatcher> m_watcher;
    CClassicUpdater* m_updater = nullptr;
    std::unique_ptr<CPageStripEng> m_pageStripEng;
    std::unique_ptr<CClassicFtolPipe> m_ftolPipe;
    std::unique_ptr<CStatusPages> m_statusPages;
    std::deque<StaticAddWithData> m_staticAddsWithData;
    std::deque<StaticAddByName> m_staticAddsByName;
    std::deque<ChainFileAdd> m_chainFileAdds;
    bool m_started = false;
    bool m_outputGateOpen = false;
    std::vector<StatusPageDef> m_pageDefs;
    std::map<std::string, std::string> m_pageFormattingIndex;
    EFieldEncoding m_encoding = EFieldEncoding::Ascii;
    std::string m_description;
};

}  // namespace nvlclassic::impl
