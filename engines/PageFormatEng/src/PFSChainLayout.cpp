// Chain snapping, the two layouts of chain members over the slots, and chain member values.

#include <Brantel/BTLLogging.h>

#include <cstdio>

#include "PFSPageGroup.h"

namespace {

const qz::QZString c_pageBreakField("PFS_PGBRK");

}  // namespace

void CPFSPageGroup::OnChainUpdate(qz::TValDlist<qz::QZString>& memberNames) {
    const char* groupName = m_pDefinition->GetGroupName().data();
    btl::LogDbg("Chain snapped for page group %s", groupName);
    if (memberNames.entries() == m_members.size()) {
        bool same = true;
        size_t i = 0;
        for (const qz::QZString& name : memberNames) {
            if (!(name == m_members[i++]->GetRecordName())) {
                same = false;
                break;
            }
        }
        if (same) return;
    }
    btl::LogInfo("Chain record updated for page group %s. Re-calculating page layout.", groupName);
    DestroyMembers();
    m_members.reserve(memberNames.entries());
    for (const qz::QZString& name : memberNames) {
        m_members.push_back(std::make_unique<CPFSChainRecord>(name, this));
    }
    LayoutWithoutPageBreaks();
    SubscribeChainMembers();
}

void CPFSPageGroup::BlankAndFreezeChainCells() {
    const int freeze = CPFSEngine::GetChainFreezePeriod();
    for (const auto& [key, cell] : m_chainCells) {
        CPFSPageImage& page = Page(cell->GetPageId());
        page.ApplyUpdate(m_empty, cell->GetFmtDef());
        page.FreezePage(freeze);
    }
}

void CPFSPageGroup::LayoutWithoutPageBreaks() {
    btl::LogDbg("Assigning chains to pages.");
    const int capacity = GetCapacity();
    const int count = static_cast<int>(m_members.size());
    if (count > capacity) {
        btl::LogWarn(
            "The chain %s associated with page group %s has more records than can be "
            "accommodated by the specified configuration.There are %d chain elements "
            "and %d slots to host them.",
            m_pDefinition->GetChainName().data(), m_pDefinition->GetGroupName().data(), count,
            capacity);
    }
    for (auto& member : m_members) member->SetSlot(-1, -1, -1);
    BlankAndFreezeChainCells();

    size_t next = 0;
    for (int page = 0; page < m_pDefinition->GetNumPages(); ++page) {
        for (int col = 0; col < m_pDefinition->GetNumChainCols(); ++col) {
            for (int row = 0; row < m_pDefinition->GetNumChainRows(); ++row) {
                if (next == m_members.size()) return;
                CPFSChainRecord& member = *m_members[next++];
                member.SetSlot(page, row, col);
                btl::LogProto("Assigned record [%s] to page [%d] at row [%d]",
                              member.GetRecordName().data(), page, row);
            }
        }
    }
}

void CPFSPageGroup::LayoutWithPageBreaks() {
    for (auto& member : m_members) {
        member->SetSlot(-1, -1, -1);
        if (IPFSEngineRecordSubscription* subscriber = SubscriberFor(member->GetRecordName())) {
            subscriber->OnPFSCloseRecord(GetRecordSetName(), member->GetRecordName(), member.get());
        }
    }
    BlankAndFreezeChainCells();

    size_t next = 0;
    size_t placed = 0;
    bool breakPending = false;
    for (int page = 0; page < m_pDefinition->GetNumPages() && next < m_members.size(); ++page) {
        bool pageDone = false;
        for (int col = 0;
             col < m_pDefinition->GetNumChainCols() && !pageDone && next < m_members.size();
             ++col) {
            for (int row = 0; row < m_pDefinition->GetNumChainRows(); ++row) {
                if (next == m_members.size()) break;
                CPFSChainRecord& member = *m_members[next++];
                if (member.GetPageBreak() == 1 && !breakPending) {
                    // The flagged member is taken again at the top of the next page.
                    breakPending = true;
                    --next;
                    pageDone = true;
                    break;
                }
                breakPending = false;
                member.SetSlot(page, row, col);
                ++placed;
            }
        }
    }
    if (placed < m_members.size()) {
        btl::LogWarn(
            "The chain %s associated with page group %s has more records than can be "
            "accommodated by the specified page and page breaking configuration. There "
            "are %d chain elements and %d page slots to host them.",
            m_pDefinition->GetChainName().data(), m_pDefinition->GetGroupName().data(),
            static_cast<int>(m_members.size()), GetCapacity());
    }
}

void CPFSPageGroup::ApplyChainValues(CPFSChainRecord& member,
                                     qz::TPtrDlist<legacy::CFieldValue>& values) {
    if (member.GetPage() == -1 || member.GetRow() == -1) return;
    bool pageChanged = false;
    bool breakChanged = false;
    char prefix[48];
    const int prefixLength = std::snprintf(prefix, sizeof prefix, "%02d.%02d.%02d.",
                                           member.GetPage(), member.GetRow(), member.GetCol());
    for (const legacy::CFieldValue* value : values) {
        if (value == nullptr) continue;
        if (value->GetName() == c_pageBreakField) {
            if (member.SetPageBreak(value->GetValue() == "1" ? 1 : 0) != 0) breakChanged = true;
            continue;
        }
        m_keyScratch.assign(prefix, static_cast<size_t>(prefixLength));
        m_keyScratch.append(value->GetName().data(), value->GetName().length());
        const auto found = m_chainCells.find(std::string_view(m_keyScratch));
        if (found == m_chainCells.end()) continue;
        const CPFSChainCellDef& cell = *found->second;
        Page(cell.GetPageId()).ApplyUpdate(value->GetValue(), cell.GetFmtDef());
        pageChanged = true;
    }
    if (pageChanged) NotifyPageUpdated(member.GetPage(), CPFSEngine::eUpdateData);
    if (breakChanged) {
        btl::LogInfo("Page breaking changed for page group %s.",
                     m_pDefinition->GetGroupName().data());
        LayoutWithPageBreaks();
        SubscribeChainMembers();
    }
}
