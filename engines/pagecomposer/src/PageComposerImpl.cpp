#include "PageComposerImpl.h"

#include "ConfigBuilder.h"
#include "RegionRegister.h"
#include "Regions.h"

#include <Calcetta/Calcetta.h>

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <exception>

namespace nvl::pagebuilder {

namespace {

class CNoFields : public nvl::calcetta::IFieldLookup {
public:
    nvldata::CValue& GetValue(nvldata::CValue&, const std::string& name) const override {
        throw nvl::calcetta::FieldNotFound(name.c_str());
    }
    nvldata::CValue& GetPreviousValue(nvldata::CValue&, size_t,
                                      const std::string& name) const override {
        throw nvl::calcetta::FieldNotFound(name.c_str());
    }
};

}  // namespace

nvldata::CValue GetLocalTime() {
    static std::shared_ptr<nvl::calcetta::CStoredExpression> s_expression;
    nvldata::CValue result;
    if (!s_expression) {
        std::shared_ptr<nvl::calcetta::CStoredExpression> parsed;
        size_t position = 0;
        nvl::calcetta::EErrorClue clue{};
        if (!nvl::calcetta::CParser().Parse("NowLocal()", position, parsed, clue)) return result;
        s_expression = parsed;
    }
    try {
        CNoFields lookup;
        s_expression->Evaluate(result, lookup);
    } catch (const std::exception& e) {
        btl::LogErr("Page builder engine failed to get local time using Calcetta - [%s].",
                    e.what());
    }
    return result;
}

CPageComposerImpl::CPageComposerImpl(nvlcfg::CHandler& configHandler,
                                     nvldata::CHandler& dataHandler, bool immediate,
                                     const btl::IClock& clock)
    : m_configHandler(configHandler), m_dataHandler(dataHandler), m_data(dataHandler.GetParent()) {
    m_configWatcher = std::make_unique<CConfigWatcher>(configHandler, *this);
    m_tracker = std::make_unique<CDynamicRecordTracker>(dataHandler, *this, immediate, clock);
    m_queues = std::make_unique<CUpdateQueueManager>(*this, m_data, clock);
}

CPageComposerImpl::~CPageComposerImpl() {
    m_queues.reset();
    m_dataWatcher.reset();
    m_tracker.reset();
    m_configWatcher.reset();
    m_regions.clear();
}

void CPageComposerImpl::FullBuild() {
    Build(nullptr);
}

void CPageComposerImpl::Build(const nvlcfg::CRecordSet* only) {
    CConfigBuilder builder(m_dataHandler, *this, *this);
    CPrivatePropertyXML reader;
    CConfigLoader loader(reader, builder);
    if (only != nullptr)
        loader.LoadRecordSet(*only);
    else
        loader.LoadAll(m_configHandler);
    SendInitialUpdates();
    // The watcher also follows record sets that have queues but no regions, so that their
    // removal from the data model drops the queues with them.
    if (!m_dataWatcher && (!m_regions.empty() || m_queues->HasRecordSets()))
        m_dataWatcher = std::make_shared<CDataWatcher>(m_dataHandler, *this);
}

void CPageComposerImpl::OnTimerTick() {
    m_tracker->OnTimerTick();
    m_queues->OnTimerTick();
}

void CPageComposerImpl::AddRegion(const std::shared_ptr<IRegion>& region) {
    m_regions.insert(region);
}

void CPageComposerImpl::RemoveRegion(const std::shared_ptr<IRegion>& region) {
    std::shared_ptr<IRegion> keep = region;
    if (auto* update = dynamic_cast<CUpdateRegion*>(keep.get())) {
        nvldata::CValue blank = update->ReadSource();
        blank.SetString("", blank.GetOrigReprHint());
        update->Update(blank);
    }
    m_regions.erase(keep);
}

void CPageComposerImpl::QueueText(nvldata::CField& rowField, const nvldata::CValue& value,
                                  std::uint32_t startColumn, bool timeStamp) {
    if (!m_queues) return;  // being destroyed
    IRecordQueue& queue = m_queues->GetQueue(rowField.GetRecord());
    if (!queue.IsReady()) {
        const nvldata::CRecord& page = rowField.GetRecord();
        const nvldata::CFieldDef& rowDef = GetFieldDef(rowField);
        m_scratch.clear();
        FindFieldRegions(page, rowDef, m_scratch);
        bool ready = true;
        for (IRegion* region : m_scratch) ready = ready && region->IsReady();
        if (ready) {
            m_queues->SetRowReady(rowField);
            m_scratch.clear();
            FindFieldRegions(page, rowDef, m_scratch);
            const RegionList candidates = m_scratch;
            for (IRegion* region : candidates) region->Detach();
        }
        m_scratch.clear();
    }
    m_queues->AddText(rowField, value, static_cast<std::int32_t>(startColumn), timeStamp);
}

bool CPageComposerImpl::IsRecordQueuePending(const nvldata::CRecord& pageRecord) {
    IRecordQueue* queue = m_queues ? m_queues->FindQueue(pageRecord) : nullptr;
    return queue != nullptr && !queue->IsReady();
}

void CPageComposerImpl::SendInitialUpdates() {
    btl::LogDbg("Page building requesting regions send initial updates.");
    const std::vector<std::shared_ptr<IRegion>> regions(m_regions.begin(), m_regions.end());
    for (const auto& region : regions) region->SendInitialUpdate();
}

void CPageComposerImpl::OnRecordSetAreas(nvldata::CRecordSet& recordSet, const PageRecords& pages,
                                         const AreaChains& chains) {
    m_tracker->AddAreaChains(recordSet, pages, chains);
}

void CPageComposerImpl::OnPageAreas(nvldata::CRecord& pageRecord, const AreaChains& chains) {
    m_tracker->AddPageAreaChains(pageRecord, chains);
}

void CPageComposerImpl::OnRecordSetSettings(nvldata::CRecordSet& recordSet,
                                            const RecordSetSettings& settings,
                                            std::int32_t pageType) {
    btl::LogInfo("Page builder record set [%s] will use settings [%s].",
                 recordSet.GetName().c_str(), ToString(settings).c_str());
    m_queues->AddRecordSet(recordSet, settings, pageType);
}

void CPageComposerImpl::Clear(nvldata::CRecordSet& recordSet) {
    btl::LogDbg("Clearing page builder settings for record set [%s].", recordSet.GetName().c_str());
    m_queues->RemoveRecordSet(recordSet);
    m_tracker->DeleteAreas(recordSet);
    DeleteRegions(recordSet);
}

void CPageComposerImpl::ClearRecordSet(const std::string& name) {
    try {
        Clear(FindRecordSetByName(m_dataHandler, name));
    } catch (const std::exception&) {
    }
}

void CPageComposerImpl::RebuildRecordSet(const nvlcfg::CRecordSet& recordSet) {
    Build(&recordSet);
}

void CPageComposerImpl::DeleteRegions(const nvldata::CRecordSet& recordSet) {
    btl::LogDbg("Deleting page builder regions for record set [%s].", recordSet.GetName().c_str());
    std::vector<std::shared_ptr<IRegion>> released;
    for (auto it = m_regions.begin(); it != m_regions.end();) {
        if ((*it)->IsOnRecordSet(recordSet)) {
            released.push_back(*it);
            it = m_regions.erase(it);
        } else {
            ++it;
        }
    }
}

void CPageComposerImpl::OnSourceValue(const nvldata::CRecord& record,
                                      const nvldata::CFieldDef& fieldDef,
                                      const nvldata::CValue& value) {
    m_scratch.clear();
    FindFieldRegions(record, fieldDef, m_scratch);
    if (m_scratch.empty()) return;
    const RegionList regions = m_scratch;
    m_scratch.clear();
    for (IRegion* region : regions) region->Update(value);
}

void CPageComposerImpl::RemoveRegistered(const CRegionRegister& reg) {
    const RegionList listed = reg.Regions();
    for (IRegion* region : listed) region->Clear();
    for (auto it = m_regions.begin(); it != m_regions.end();) {
        if (std::find(listed.begin(), listed.end(), it->get()) != listed.end())
            it = m_regions.erase(it);
        else
            ++it;
    }
}

void CPageComposerImpl::OnSourceRecordRemoved(const nvldata::CRecord& record) {
    RemoveRegistered(GetRecordRegister(record));
    CRegionRegister& reg = GetRecordRegister(record);
    if (!IsNullRegister(reg) && reg.Regions().empty()) SetRecordRegister(record, nullptr);
}

void CPageComposerImpl::OnSourceFieldDefRemoved(const nvldata::CFieldDef& fieldDef) {
    RemoveRegistered(GetFieldDefRegister(fieldDef));
    CRegionRegister& reg = GetFieldDefRegister(fieldDef);
    if (!IsNullRegister(reg) && reg.Regions().empty()) SetFieldDefRegister(fieldDef, nullptr);
}

void CPageComposerImpl::OnPageRecordSetRemoved(const nvldata::CRecordSet& recordSet) {
    Clear(const_cast<nvldata::CRecordSet&>(recordSet));
}

void CPageComposerImpl::OnPageRecordRemoved(const nvldata::CRecord& record) {
    Clear(const_cast<nvldata::CRecordSet&>(record.GetParent()));
}

void CPageComposerImpl::OnPageFieldDefRemoved(const nvldata::CFieldDef& fieldDef) {
    Clear(const_cast<nvldata::CRecordSet&>(fieldDef.GetParent()));
}

void CPageComposerImpl::OnPageReady(nvldata::CRecord& pageRecord) {
    btl::LogDbg("All rows of page builder record [%s] in record set [%s] are now ready.",
                pageRecord.GetName().c_str(), pageRecord.GetParent().GetName().c_str());
    const RegionList regions = GetRecordRegister(pageRecord).Regions();
    for (IRegion* region : regions) region->Detach();
}

void CPageComposerImpl::OnTimeStamp(nvldata::CRecord& pageRecord) {
    const nvldata::CValue now = GetLocalTime();
    const RegionList regions = GetRecordRegister(pageRecord).Regions();
    for (IRegion* region : regions) region->UpdateTime(now);
}

}  // namespace nvl::pagebuilder
