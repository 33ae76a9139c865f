// A page group's life, its pages, static texts, record cells and subscriptions. The chain
// layout lives in PFSChainLayout.cpp.

#include "PFSPageGroup.h"

#include <Brantel/BTLLogging.h>

CPFSRecord::~CPFSRecord() {
    if (IPFSEngineRecordSubscription* subscriber = CPFSPageGroup::SubscriberFor(GetRecordName())) {
        subscriber->OnPFSCloseRecord(m_pGroup->GetRecordSetName(), GetRecordName(), this);
    }
}

void CPFSRecord::OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) {
    m_pGroup->ApplyRecordValue(*this, values);
}

CPFSChainRecord::~CPFSChainRecord() {
    if (IPFSEngineRecordSubscription* subscriber = CPFSPageGroup::SubscriberFor(m_name)) {
        subscriber->OnPFSCloseRecord(m_pGroup->GetRecordSetName(), m_name, this);
    }
}

void CPFSChainRecord::OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) {
    m_pGroup->ApplyChainValues(*this, values);
}

CPFSPageGroup::CPFSPageGroup(CPFSPageGroupDef* definition) : m_pDefinition(definition) {
    if (const CPFSPageDef* first = m_pDefinition->GetPageDefs().first()) {
        m_firstPageName = first->GetPageName();
    }
}

CPFSPageGroup::~CPFSPageGroup() {
    m_chainCells.clear();
    m_records.clear();
    m_pages.clear();
    DestroyMembers();
    m_pDefinition.reset();
}

void CPFSPageGroup::DestroyMembers() {
    // One at a time and front first, so each close goes out while the rest still stand.
    for (auto& member : m_members) member.reset();
    m_members.clear();
}

IPFSEngineRecordSubscription* CPFSPageGroup::SubscriberFor(const qz::QZString& recordName) {
    CPFSEngine* engine = CPFSEngine::GetCurrentEngine();
    if (engine == nullptr) return nullptr;
    if (recordName == CPFSInternalSubscriptions::GetDateRecordName()) return engine->GetIntrnSubs();
    return engine;
}

int CPFSPageGroup::GetCapacity() const {
    const int64_t capacity = int64_t{m_pDefinition->GetNumChainCols()} *
                             m_pDefinition->GetNumChainRows() * m_pDefinition->GetNumPages();
    return capacity > INT32_MAX ? INT32_MAX : static_cast<int>(capacity);
}

CPFSPageImage& CPFSPageGroup::Page(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        throw qz::QZBoundsErr("page index");
    return *m_pages[static_cast<size_t>(index)];
}

void CPFSPageGroup::NotifyPageUpdated(int pageIndex, CPFSEngine::EUpdateReason reason) {
    if (CPFSEngine* engine = CPFSEngine::GetCurrentEngine()) {
        engine->OnPFSPageImageUpdated(GetRecordSetName(), &Page(pageIndex), reason);
    }
}

void CPFSPageGroup::Initialize() {
    btl::LogDbg("Initializing page group %s", m_pDefinition->GetGroupName().data());
    CPFSEngine* engine = CPFSEngine::GetCurrentEngine();
    const btl::IClock* clock = engine != nullptr ? engine->GetClock() : nullptr;
    const auto& pages = m_pDefinition->GetPageDefs();
    for (const CPFSPageDef* page : pages) {
        m_pages.push_back(std::make_unique<CPFSPageImage>(
            page->GetPageName(), m_pDefinition->GetPageRows(), m_pDefinition->GetPageCols(),
            m_pDefinition->GetMaxUpdtFreq(), clock));
    }
    for (const CPFSPageDef* page : pages) {
        for (const CPFSChainCellDef* cell : page->GetChainCellDefs()) {
            m_chainCells.insert_or_assign(
                std::string(cell->GetKey().data(), cell->GetKey().length()), cell);
        }
    }
    for (const CPFSPageDef* page : pages) {
        for (const CPFSRecordCellDef* cell : page->GetRecordCellDefs()) {
            m_records.push_back(std::make_unique<CPFSRecord>(cell, this));
        }
    }
    ApplyStaticText(nullptr, true);
    if (engine != nullptr) {
        engine->OnPFSRequestChain(
            GetRecordSetName(), m_firstPageName, m_pDefinition->GetChainName(), this,
            m_pDefinition->GetUseFullSubj(), m_pDefinition->GetShortLinkRecSeg());
    }
    SubscribeRecords();
}

void CPFSPageGroup::ApplyStaticText(const char* pageName, bool firstTime) {
    for (const CPFSPageDef* page : m_pDefinition->GetPageDefs()) {
        if (pageName != nullptr && !(page->GetPageName() == pageName)) continue;
        for (const CPFSStaticCellDef* cell : page->GetStaticCellDefs()) {
            Page(cell->GetPageId()).ApplyUpdate(cell->GetStaticText(), cell->GetFmtDef());
        }
        if (!page->GetStaticCellDefs().isEmpty()) {
            NotifyPageUpdated(page->GetPageId(),
                              firstTime ? CPFSEngine::eUpdateStatic : CPFSEngine::eUpdateData);
        }
    }
}

void CPFSPageGroup::SubscribeRecords() {
    for (auto& token : m_records) {
        if (IPFSEngineRecordSubscription* subscriber = SubscriberFor(token->GetRecordName())) {
            subscriber->OnPFSCloseRecord(GetRecordSetName(), token->GetRecordName(), token.get());
            subscriber->OnPFSRequestRecord(GetRecordSetName(), m_firstPageName,
                                           token->GetRecordName(), token.get());
        }
    }
}

void CPFSPageGroup::SubscribeChainMembers() {
    for (auto& member : m_members) {
        if (IPFSEngineRecordSubscription* subscriber = SubscriberFor(member->GetRecordName())) {
            subscriber->OnPFSCloseRecord(GetRecordSetName(), member->GetRecordName(), member.get());
            subscriber->OnPFSRequestRecord(GetRecordSetName(), m_firstPageName,
                                           member->GetRecordName(), member.get());
        }
    }
}

void CPFSPageGroup::ApplyRecordValue(const CPFSRecord& token,
                                     qz::TPtrDlist<legacy::CFieldValue>& values) {
    const CPFSRecordCellDef& cell = *token.GetCell();
    for (const legacy::CFieldValue* value : values) {
        if (value == nullptr || !(value->GetName() == cell.GetField())) continue;
        Page(cell.GetPageId()).ApplyUpdate(value->GetValue(), cell.GetFmtDef());
        NotifyPageUpdated(cell.GetPageId(), CPFSEngine::eUpdateData);
        return;
    }
}

void CPFSPageGroup::PublishBlankPages() {
    CPFSEngine* engine = CPFSEngine::GetCurrentEngine();
    for (auto& page : m_pages) {
        page->ClearPage();
        if (engine != nullptr) engine->OnPFSPublishPage(GetRecordSetName(), page.get());
        page->SetPageUpdated();
    }
}

void CPFSPageGroup::CloseChain() {
    if (CPFSEngine* engine = CPFSEngine::GetCurrentEngine()) {
        engine->OnPFSCloseChain(GetRecordSetName(), m_firstPageName, m_pDefinition->GetChainName());
    }
}

void CPFSPageGroup::CheckPages() {
    CPFSEngine* engine = CPFSEngine::GetCurrentEngine();
    if (engine == nullptr) return;
    for (int i = 0; i < m_pDefinition->GetNumPages(); ++i) {
        engine->OnPFSPageImageUpdated(GetRecordSetName(), &Page(i), CPFSEngine::eUpdateTimer);
    }
}
