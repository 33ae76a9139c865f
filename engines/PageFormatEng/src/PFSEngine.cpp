// The engine: page group activation, reconfiguration and removal, the timer step and the
// publication rule.

#include <Brantel/BTLLogging.h>
#include <PLXPageFormatEngine/PFSEngine.h>

#include <algorithm>

#include "PFSPageGroup.h"

namespace {

// The process's current engine and the chain freeze period: process-wide by design, so that
// page groups and tokens can reach their engine without holding a pointer to it.
CPFSEngine* s_pCurrentEngine = nullptr;
int s_nChainFreezeSecs = 10;

// A page image holds rows × cols characters; larger pages are refused as configuration errors.
constexpr int64_t c_nMaxPageChars = 1024 * 1024;

}  // namespace

CPFSEngine* CPFSEngine::GetCurrentEngine() {
    return s_pCurrentEngine;
}
int CPFSEngine::GetChainFreezePeriod() {
    return s_nChainFreezeSecs;
}

CPFSEngine::CPFSEngine() {
    s_pCurrentEngine = this;
}

CPFSEngine::~CPFSEngine() {
    if (s_pCurrentEngine == this) s_pCurrentEngine = nullptr;
    // Groups the owner left behind are freed without callbacks: the deriving part of the
    // engine is gone, and with no current engine the groups call nobody.
    if (s_pCurrentEngine == nullptr)
        m_groups.clear();
    else
        for (auto& group : m_groups) (void)group.release();
}

void CPFSEngine::SetClock(const btl::IClock* clock) {
    m_pClock = clock;
    m_intrnSubs.SetClock(clock);
}

PFTimeStamp CPFSEngine::Now() const {
    return PFTimeStamp::Now(btl::ClockOrSystem(m_pClock));
}

void CPFSEngine::OnPFSCloseChain(const char*, const char*, const char*) {}

void CPFSEngine::OnPFSRecordUpdate(qz::QZString, qz::TPtrDlist<legacy::CFieldValue>& values,
                                   CPFSRecordToken* token) {
    if (token != nullptr) token->OnRecordUpdate(values);
}

void CPFSEngine::OnPFSChainUpdate(qz::QZString, qz::TValDlist<qz::QZString>& names,
                                  CPFSChainToken* token) {
    if (token != nullptr) token->OnChainUpdate(names);
}

void CPFSEngine::OnPFSSessionRestored() {
    for (auto& group : m_groups) {
        group->SubscribeRecords();
        group->SubscribeChainMembers();
    }
}

void CPFSEngine::OnPFSPageImageUpdated(const char* recordSetName, const CPFSPageImage* page,
                                       EUpdateReason) {
    if (page == nullptr || page->GetPagePending() == 0) return;
    const PFTimeStamp now = Now();
    PFTimeStamp due = page->GetPendingStarted();
    due.AddSecs(m_publishDelaySecs);
    if (due > now) return;
    if (page->GetPageUpdated().AsTime_t() + page->GetMaxUpdtFreq() > now.AsTime_t()) return;
    OnPFSPublishPage(recordSetName, page);
    page->SetPageUpdated();
}

void CPFSEngine::PFSInitialize(int publishDelaySecs, int freezePeriodSecs) {
    btl::LogDbg("Initializing PFS Engine");
    m_publishDelaySecs = publishDelaySecs;
    if (freezePeriodSecs >= 1 && freezePeriodSecs <= 120) s_nChainFreezeSecs = freezePeriodSecs;
}

std::vector<std::unique_ptr<CPFSPageGroup>>::iterator CPFSEngine::FindGroup(const char* name) {
    return std::find_if(m_groups.begin(), m_groups.end(), [name](const auto& group) {
        return group->GetDefinition().GetGroupName() == (name != nullptr ? name : "");
    });
}

bool CPFSEngine::OwnsGroup(const CPFSPageGroup* group) const {
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [group](const auto& owned) { return owned.get() == group; });
}

int CPFSEngine::PFSIsKnownPageGroup(const char* groupName) const {
    return const_cast<CPFSEngine*>(this)->FindGroup(groupName) != m_groups.end() ? 1 : 0;
}

// Every page and cell of the definition must land on a page image, and the timer must find
// one for each of the definition's pages, so that no later update or tick meets a page that
// does not exist.
bool CPFSEngine::IsUsableDefinition(const CPFSPageGroupDef& def) const {
    const char* name = def.GetGroupName().data();
    const int64_t pageCount = static_cast<int64_t>(def.GetPageDefs().entries());
    if (def.GetNumPages() > pageCount) {
        btl::LogErr(
            "Page group [%s] checks %d pages but defines only %d. Ignoring the page "
            "group. Please verify configuration.",
            name, def.GetNumPages(), static_cast<int>(pageCount));
        return false;
    }
    if (def.GetPageRows() < 0 || def.GetPageCols() < 0 ||
        int64_t{def.GetPageRows()} * def.GetPageCols() > c_nMaxPageChars) {
        btl::LogErr(
            "Page group [%s] has an unusable page size of %d rows and %d columns. "
            "Ignoring the page group. Please verify configuration.",
            name, def.GetPageRows(), def.GetPageCols());
        return false;
    }
    auto onPage = [pageCount](int32_t id) { return id >= 0 && id < pageCount; };
    for (const CPFSPageDef* page : def.GetPageDefs()) {
        bool ok = onPage(page->GetPageId());
        for (const CPFSStaticCellDef* cell : page->GetStaticCellDefs())
            ok = ok && onPage(cell->GetPageId());
        for (const CPFSRecordCellDef* cell : page->GetRecordCellDefs())
            ok = ok && onPage(cell->GetPageId());
        for (const CPFSChainCellDef* cell : page->GetChainCellDefs())
            ok = ok && onPage(cell->GetPageId());
        if (!ok) {
            btl::LogErr(
                "Page group [%s] page [%s] refers to a page index outside its %d pages. "
                "Ignoring the page group. Please verify configuration.",
                name, page->GetPageName().data(), static_cast<int>(pageCount));
            return false;
        }
    }
    return true;
}

void CPFSEngine::CreateGroup(CPFSPageGroupDef* definition) {
    m_groups.push_back(std::make_unique<CPFSPageGroup>(definition));
    m_groups.back()->Initialize();
}

void CPFSEngine::PFSActivatePageGroup(CPFSPageGroupDef* definition) {
    std::unique_ptr<CPFSPageGroupDef> def(definition);
    if (!def) return;
    const char* name = def->GetGroupName().data();
    btl::LogDbg("Activating page group %s", name);
    if (FindGroup(name) != m_groups.end()) {
        btl::LogErr(
            "Illegal attempt to create a Page Group with non-unique name [%s].Ignoring "
            "second instance. Please verify configuration.",
            name);
        return;
    }
    if (!IsUsableDefinition(*def)) return;
    CreateGroup(def.release());
}

void CPFSEngine::PFSReconfigurePageGroup(CPFSPageGroupDef* definition,
                                         const char* currentGroupName) {
    std::unique_ptr<CPFSPageGroupDef> def(definition);
    const char* current = currentGroupName != nullptr ? currentGroupName : "";
    auto it = FindGroup(current);
    if (it == m_groups.end()) {
        btl::LogErr(
            "Illegal attempt to reconfigure non-existent page group [%s] will be "
            "ignored. Please verify configuration.",
            current);
        return;
    }
    if (!def) return;
    if (*def == (*it)->GetDefinition()) {
        btl::LogDbg(
            "No need to reconfigure page group %s because the configuration did not "
            "change.",
            current);
        return;
    }
    if (!IsUsableDefinition(*def)) return;
    btl::LogDbg("Reconfiguring page group %s. New name is %s", current, def->GetGroupName().data());
    (*it)->PublishBlankPages();
    (*it)->CloseChain();
    std::unique_ptr<CPFSPageGroup> old = std::move(*it);
    m_groups.erase(it);
    old.reset();
    CreateGroup(def.release());
}

void CPFSEngine::PFSDeactivatePageGroup(const char* groupName) {
    auto it = FindGroup(groupName);
    if (it == m_groups.end()) return;
    std::unique_ptr<CPFSPageGroup> group = std::move(*it);
    m_groups.erase(it);
    group->CloseChain();
    group.reset();
}

void CPFSEngine::PFSDeactivateAllPageGroups() {
    std::vector<std::unique_ptr<CPFSPageGroup>> groups;
    groups.swap(m_groups);
    for (auto& group : groups) group.reset();
}

void CPFSEngine::OnPFSTimerTick() {
    m_intrnSubs.OnTimer();
    for (size_t i = 0; i < m_groups.size(); ++i) m_groups[i]->CheckPages();
}

void CPFSEngine::ReapplyStaticText(const char* pageName) {
    for (auto& group : m_groups) group->ApplyStaticText(pageName, false);
}

// --- detail queries -------------------------------------------------------------------------

void CPFSEngine::GetPFSRecordDetails(CPFSRecordToken* token, std::string& chainName,
                                     std::string& groupName) const {
    const auto* record = dynamic_cast<const CPFSRecord*>(token);
    if (record == nullptr || !OwnsGroup(record->GetGroup())) return;
    const CPFSPageGroupDef& def = record->GetGroup()->GetDefinition();
    chainName = def.GetChainName().data();
    groupName = def.GetGroupName().data();
}

void CPFSEngine::GetPFSChainDetails(CPFSRecordToken* token, std::string& chainName,
                                    std::string& groupName) const {
    const auto* member = dynamic_cast<const CPFSChainRecord*>(token);
    if (member == nullptr || !OwnsGroup(member->GetGroup())) return;
    const CPFSPageGroupDef& def = member->GetGroup()->GetDefinition();
    chainName = def.GetChainName().data();
    groupName = def.GetGroupName().data();
}

void CPFSEngine::GetPFSRecordCellDetails(CPFSRecordToken* token,
                                         PFSRecordCellDetailsSet& out) const {
    const auto* record = dynamic_cast<const CPFSRecord*>(token);
    if (record == nullptr || !OwnsGroup(record->GetGroup())) return;
    const CPFSPageDef* first = record->GetGroup()->GetDefinition().GetPageDefs().first();
    if (first == nullptr) return;
    for (const CPFSRecordCellDef* cell : first->GetRecordCellDefs()) {
        if (cell->GetRecord() == CPFSInternalSubscriptions::GetDateRecordName()) continue;
        out.insert(std::make_shared<CPFSRecordCellDetails>(
            cell->GetField().data(), cell->GetRecord().data(), cell->GetFmtDef().GetLength()));
    }
}

void CPFSEngine::GetPFSChainCellDetails(CPFSRecordToken* token, PFSChainCellDetailsSet& out) const {
    const auto* member = dynamic_cast<const CPFSChainRecord*>(token);
    if (member == nullptr || !OwnsGroup(member->GetGroup())) return;
    const CPFSPageDef* first = member->GetGroup()->GetDefinition().GetPageDefs().first();
    if (first == nullptr) return;
    for (const CPFSChainCellDef* cell : first->GetChainCellDefs()) {
        // A first page repeats one slot's fields slot after slot: the first slot says it all.
        if (!out.insert(std::make_shared<CPFSChainCellDetails>(cell->GetField().data(),
                                                               cell->GetFmtDef().GetLength()))
                 .second) {
            break;
        }
    }
}
