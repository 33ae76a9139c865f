#include <PlexaroCoreTesting/StatusTestSupport.h>

#include <PlexaroCore/StatusXactApplicator.h>

#include <sstream>

namespace nvlstatus::testing {

namespace {

std::string ValueText(const CNVLStatusVariant& value) {
    std::ostringstream text;
    // Unsigned shorts are replayed as ints (a transaction has no unsigned short replay).
    const auto type = value.GetDataType() == CNVLStatusVariant::type_UShort
                          ? CNVLStatusVariant::type_Int
                          : value.GetDataType();
    text << CNVLStatusVariant::GetTypeName(type) << ":";
    switch (value.GetDataType()) {
        case CNVLStatusVariant::type_Bool: {
            bool v;
            value.Get(v);
            text << v;
            break;
        }
        case CNVLStatusVariant::type_Int: {
            std::int32_t v;
            value.Get(v);
            text << v;
            break;
        }
        case CNVLStatusVariant::type_Float: {
            float v;
            value.Get(v);
            text << v;
            break;
        }
        case CNVLStatusVariant::type_Time: {
            std::int64_t v;
            value.Get(v);
            text << v;
            break;
        }
        case CNVLStatusVariant::type_UShort: {
            std::uint16_t v;
            value.Get(v);
            text << v;
            break;
        }
        case CNVLStatusVariant::type_ULong: {
            std::uint32_t v;
            value.Get(v);
            text << v;
            break;
        }
        case CNVLStatusVariant::type_String: {
            std::string v;
            value.Get(v);
            text << v;
            break;
        }
        default:
            break;
    }
    return text.str();
}

void Dump(const CStatusDataItem& item, int depth, std::string& out) {
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        const CStatusDataItem& sub = *it->second;
        out.append(static_cast<std::size_t>(depth), ' ');
        out += std::to_string(it->first) + " " + GetStatusItemTypeName(sub.GetStatusItemType()) +
               " " + GetHierarchyPositionName(sub.GetHierarchyPosition()) + " m" +
               std::to_string(sub.GetMetadataID()) + " c" + std::to_string(sub.GetControlID()) +
               " " + ValueText(sub.GetVariant());
        if (sub.IsGroup()) {
            out += " members";
            for (auto m = sub.GetSubItemBegin(); m != sub.GetSubItemEnd(); ++m)
                out += " " + std::to_string(m->second->GetIndex());
            out += "\n";
        } else {
            out += "\n";
            Dump(sub, depth + 1, out);
        }
    }
}

}  // namespace

std::string DumpStatusTree(const CStatusDataItem& root) {
    std::string out;
    Dump(root, 0, out);
    return out;
}

CStatusSource::CStatusSource(std::uint32_t seed, std::size_t sections, std::size_t leavesPerSection)
    : m_random(seed) {
    m_manager.SetStatusRoot(
        new CStatusDataItem(1, 0, 0, Process, posProcess, nullptr, m_manager.GetNotifier()));
    CStatusDataItem* root = m_manager.GetStatusRoot();
    for (std::size_t s = 0; s < sections; ++s) {
        CStatusDataItem* section = m_builder.AddStatusDataItem(
            StatusDef(c_firstSection + s, 20, 0, Other, posProcessSubItem, root), false, false);
        section->SetData("section " + std::to_string(s), false);
        m_sections.push_back(section);
        for (std::size_t l = 0; l < leavesPerSection; ++l) {
            CStatusDataItem* leaf = m_builder.AddStatusDataItem(
                StatusDef(~std::uint64_t{0}, static_cast<std::uint16_t>(21 + l % 7),
                          static_cast<std::uint16_t>(l % 3), Other, posHandlerSubItem, section),
                false, false);
            SetRandomValue(*leaf, false);
        }
    }
    if (!m_sections.empty()) {
        std::list<CStatusDataItem*> members;
        for (auto it = m_sections[0]->GetSubItemBegin(); it != m_sections[0]->GetSubItemEnd(); ++it)
            members.push_back(it->second);
        m_group = m_builder.AddMultiGroup(StatusGroupDef(c_groupId, 30, 0, posProcess, root),
                                          members, false, false, false);
    }
}

CStatusSource::~CStatusSource() = default;

std::size_t CStatusSource::GetLeafCount() const {
    std::size_t count = 0;
    for (const CStatusDataItem* section : m_sections) count += section->GetSubItemCount();
    return count;
}

void CStatusSource::SetRandomValue(CStatusDataItem& leaf, bool notify) {
    const std::uint32_t r = m_random();
    switch (leaf.GetMetadataID() % 7) {
        case 0:
            leaf.SetData((r & 1) != 0, notify);
            break;
        case 1:
            leaf.SetData(static_cast<std::int32_t>(r), notify);
            break;
        case 2:
            leaf.SetData(static_cast<float>(r % 100000) / 8.0f, notify);
            break;
        case 3:
            leaf.SetData(static_cast<std::int64_t>(r) * 1000, notify);
            break;
        case 4:
            leaf.SetData(static_cast<std::uint16_t>(r), notify);
            break;
        case 5:
            leaf.SetData(static_cast<std::uint32_t>(r), notify);
            break;
        default:
            leaf.SetData("v" + std::to_string(r % 1000), notify);
            break;
    }
}

void CStatusSource::Subscribe(std::int32_t recipient, std::size_t sections) {
    const std::size_t count = sections == 0 ? m_sections.size() : sections;
    for (std::size_t s = 0; s < count && s < m_sections.size(); ++s) {
        m_sections[s]->AddRecipient(recipient);
        for (auto it = m_sections[s]->GetSubItemBegin(); it != m_sections[s]->GetSubItemEnd(); ++it)
            it->second->AddRecipient(recipient);
    }
    if (m_group != nullptr && count > 0) m_group->AddRecipient(recipient);
}

void CStatusSource::AddItemTo(CStatusXact& xact, CStatusDataItem& item) {
    HierarchyItemID path;
    item.BuildMachineReadableID(path);
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Add).BuildXact(path);
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Edit).BuildXact(path);
}

CStatusXact CStatusSource::BuildImage(std::int32_t recipient) {
    CStatusXact xact;
    for (CStatusDataItem* section : m_sections) {
        if (!section->IsSubscribedTo(recipient)) continue;
        AddItemTo(xact, *section);
        for (auto it = section->GetSubItemBegin(); it != section->GetSubItemEnd(); ++it)
            AddItemTo(xact, *it->second);
    }
    if (m_group != nullptr && m_group->IsSubscribedTo(recipient)) {
        HierarchyItemID path;
        m_group->BuildMachineReadableID(path);
        CStatusXactBuilder(*m_group, xact, CStatusXactBuilder::xact_Add).BuildXact(path);
        CStatusXactBuilder(*m_group, xact, CStatusXactBuilder::xact_AddSubItems).BuildXact(path);
        CStatusXactBuilder(*m_group, xact, CStatusXactBuilder::xact_EndAdd).BuildXact(path);
    }
    return xact;
}

void CStatusSource::Change(std::uint64_t round, bool editsOnly) {
    if (m_sections.empty()) return;
    const std::uint32_t op = editsOnly ? 0 : m_random() % 100;
    CStatusDataItem* section = m_sections[m_random() % m_sections.size()];
    const std::size_t leaves = section->GetSubItemCount();
    if (op < 90 || section == m_sections[0]) {
        if (leaves == 0) return;
        auto it = section->GetSubItemBegin();
        std::advance(it, static_cast<std::ptrdiff_t>(m_random() % leaves));
        SetRandomValue(*it->second, true);
        return;
    }
    if (op < 95) {
        const std::uint64_t id = section->AllocateID();
        CStatusDataItem* leaf =
            m_builder.AddStatusDataItem(StatusDef(id, static_cast<std::uint16_t>(21 + round % 7), 0,
                                                  Other, posHandlerSubItem, section),
                                        false, false);
        if (leaf == nullptr) return;
        SetRandomValue(*leaf, false);
        for (std::int32_t recipient : section->GetRecipientsVec()) leaf->AddRecipient(recipient);
        if (!leaf->HasSubscriptions()) return;
        m_xact.Clear();
        AddItemTo(m_xact, *leaf);
        Send(*leaf, m_xact);
        return;
    }
    if (leaves == 0) return;
    auto it = section->GetSubItemBegin();
    std::advance(it, static_cast<std::ptrdiff_t>(m_random() % leaves));
    section->RemoveSubItemAndNotify(it->second);
}

void CStatusSource::Send(const CStatusDataItem& item, const CStatusXact& xact) {
    if (m_sender) m_sender(nvldata::CRecipients{item.GetRecipients(), item.GetRecipCount()}, xact);
}

bool CStatusSource::DrainOne() {
    CStatusDataItem* item = m_tracker.GetFirstUpdate();
    if (item == nullptr) return false;
    if (item->HasSubscriptions()) {
        m_xact.Clear();
        item->BuildMachineReadableID(m_path);
        CStatusXactBuilder(*item, m_xact, CStatusXactBuilder::xact_Edit).BuildXact(m_path);
        Send(*item, m_xact);
        ++m_editsSent;
    }
    m_tracker.PopFront();
    return true;
}

void CStatusSource::SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                             const CStatusXact& xact, ESendMsg) {
    if (m_sender) m_sender(recipients, xact);
}

void CStatusSource::OnStatusRemove(CStatusDataItem& item) {
    m_xact.Clear();
    item.BuildMachineReadableID(m_path);
    m_xact.Remove(m_path);
    Send(item, m_xact);
}

}  // namespace nvlstatus::testing
