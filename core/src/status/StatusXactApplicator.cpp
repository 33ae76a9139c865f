#include <PlexaroCore/StatusXactApplicator.h>

#include <Brantel/BTLLogging.h>

namespace nvlstatus {

namespace {

constexpr std::size_t c_maxAddDepth = 64;

bool IsWithin(const CStatusDataItem* item, const CStatusDataItem* top) {
    for (; item != nullptr; item = item->GetParent())
        if (item == top) return true;
    return false;
}

// Takes the item and everything it owns out of the groups that refer to them, and makes the
// members of any group among them forget it, so that no membership outlives the removed items.
void DetachSubtree(CStatusDataItem& item) {
    if (item.IsGroup()) {
        for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it)
            if (it->second->GetMemberOfGroup() == &item) it->second->SetMemberOfGroup(nullptr);
    } else {
        for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it)
            DetachSubtree(*it->second);
    }
    CStatusDataItem* group = item.GetMemberOfGroup();
    if (group != nullptr && group->ContainsValue(&item)) group->RemoveGroupSubItemAndNotify(&item);
    item.SetMemberOfGroup(nullptr);
}

}  // namespace

void CStatusXactApplicator::OnBeginXact() {
    if (CStatusChangeNotifier* notifier = m_root->GetStatusChangeNotifier())
        notifier->OnXactBeginning(*m_root);
}

void CStatusXactApplicator::OnEndXact() {
    if (CStatusChangeNotifier* notifier = m_root->GetStatusChangeNotifier())
        notifier->OnXactEnded(*m_root);
}

CStatusDataItem* CStatusXactApplicator::OpenGroup() const {
    if (m_inGroup) return m_currentGroup;
    if (m_inMultiGroup) return m_currentMultiGroup;
    return nullptr;
}

void CStatusXactApplicator::JoinGroup(CStatusDataItem& item, CStatusDataItem& group) {
    if (group.GetOwnFlag()) {
        // An item that the peer called a group but that is a plain item here.
        btl::LogErr("Unable to add status data item to a group: the group owns its items");
        return;
    }
    item.SetMemberOfGroup(&group);
    group.AddGroupSubItemAndNotify(&item);
}

void CStatusXactApplicator::OnBeginAdd(EStatusItemType type, EHierarchyPosition position,
                                       CStatusAdd& add) {
    const HierarchyItemID& path = add.GetPath();
    if (path.size() > c_maxAddDepth) {
        // Status trees are a few levels deep; a deeper one could only exhaust the stack of
        // the recursive walks that remove and destroy items.
        btl::LogErr("Unable to add status data item: its path holds %zu levels", path.size());
        return;
    }
    if (path.size() <= 1) {
        if (path.size() == 1 && path[0] == 1) return;
        btl::LogErr("Unrecognised status data item identifier");
        return;
    }
    CStatusDataItem* item = m_root->GetSubItem(path, true);
    if (item != nullptr)
        AddExisting(*item, type, add);
    else
        AddNew(type, position, add);
}

void CStatusXactApplicator::AddExisting(CStatusDataItem& item, EStatusItemType type,
                                        const CStatusAdd& add) {
    if (type == ItemGroup) {
        m_currentGroup = &item;
        m_inGroup = true;
        if (m_inMultiGroup && m_currentMultiGroup != nullptr && item.GetMemberOfGroup() == nullptr)
            JoinGroup(item, *m_currentMultiGroup);
    } else if (type == ItemMultiGroup) {
        m_currentMultiGroup = &item;
        m_inMultiGroup = true;
    } else {
        CStatusDataItem* open = OpenGroup();
        if (open != nullptr && item.GetMemberOfGroup() == nullptr) JoinGroup(item, *open);
        // A handler may stand in several groups.
        if (type == Handler && open != nullptr && !open->ContainsValue(&item))
            JoinGroup(item, *open);
    }
    if (add.GetControlID() != 0 && item.GetControlID() == 0) item.SetControlId(add.GetControlID());
}

void CStatusXactApplicator::AddNew(EStatusItemType type, EHierarchyPosition position,
                                   const CStatusAdd& add) {
    const HierarchyItemID& path = add.GetPath();
    const bool underRoot = position == posSysMgrSubItem || position == posProcess;
    CStatusDataItem* parent = m_root;
    if (!underRoot) {
        try {
            parent = m_root->GetSubItemParent(path);
        } catch (const CHierarchyItemInvalidParentException&) {
            std::string label;
            for (std::uint64_t index : path) label += std::to_string(index) + ".";
            btl::LogErr("Unable to add status data item [%s]: its parent does not exist",
                        label.c_str());
            return;
        }
    }
    if (parent->IsGroup()) {
        // A group refers to items that live elsewhere: an item filed under it would belong to
        // nobody.
        btl::LogErr("Unable to add status data item under a group");
        return;
    }
    auto* item = new CStatusDataItem(path.back(), add.GetMetadataID(), add.GetControlID(), type,
                                     position, parent, m_root->GetStatusChangeNotifier());
    const bool grouped = type != ItemGroup && type != ItemMultiGroup && OpenGroup() != nullptr;
    bool filed = false;
    if (grouped)
        filed = underRoot ? m_root->AddSubItem(item, path.back()) : m_root->AddSubItem(item, path);
    else
        filed = underRoot ? m_root->AddSubItemAndNotify(item, path.back())
                          : m_root->AddSubItemAndNotify(item, path);
    if (!filed) {
        delete item;
        return;
    }
    if (type == ItemGroup) {
        m_currentGroup = item;
        if (m_currentMultiGroup != nullptr) JoinGroup(*item, *m_currentMultiGroup);
        m_inGroup = true;
    } else if (type == ItemMultiGroup) {
        m_currentMultiGroup = item;
        m_inMultiGroup = true;
    } else if (grouped) {
        JoinGroup(*item, *OpenGroup());
    }
}

void CStatusXactApplicator::OnEndAdd(EStatusItemType type, EHierarchyPosition position) {
    if (type == ItemGroup && m_currentGroup != nullptr &&
        m_currentGroup->GetHierarchyPosition() == position &&
        m_currentGroup->GetStatusItemType() == ItemGroup) {
        m_currentGroup = nullptr;
        m_inGroup = false;
    } else if (type == ItemMultiGroup && m_currentMultiGroup != nullptr &&
               m_currentMultiGroup->GetHierarchyPosition() == position &&
               m_currentMultiGroup->GetStatusItemType() == ItemMultiGroup) {
        m_currentMultiGroup = nullptr;
        m_inMultiGroup = false;
    }
}

void CStatusXactApplicator::BeginEditOf(CStatusDataItem* item, EStatusItemType type,
                                        EHierarchyPosition position) {
    m_current = nullptr;
    if (item == nullptr) return;
    if (item->GetStatusItemType() != type || item->GetHierarchyPosition() != position)
        throw CStatusEditFailureException();
    m_current = item;
}

void CStatusXactApplicator::OnBeginEdit(EStatusItemType type, EHierarchyPosition position,
                                        HierarchyItemID& path) {
    BeginEditOf(m_root->GetSubItem(path, false), type, position);
}

void CStatusXactApplicator::OnBeginEdit(EStatusItemType type, EHierarchyPosition position,
                                        std::uint32_t id) {
    BeginEditOf(m_root->GetSubItem(id, false), type, position);
}

void CStatusXactApplicator::OnEndEdit(EStatusItemType type, EHierarchyPosition position) {
    if (m_current == nullptr) return;
    if (m_current->GetStatusItemType() != type || m_current->GetHierarchyPosition() != position)
        btl::LogErr("%s", CStatusEditFailureException().what());
    m_current = nullptr;
}

void CStatusXactApplicator::OnRemove(HierarchyItemID& path) {
    CStatusDataItem* item = m_root->GetSubItem(path, true);
    if (item != nullptr) {
        DetachSubtree(*item);
        if (IsWithin(m_current, item)) m_current = nullptr;
        if (IsWithin(m_currentGroup, item)) {
            m_currentGroup = nullptr;
            m_inGroup = false;
        }
        if (IsWithin(m_currentMultiGroup, item)) {
            m_currentMultiGroup = nullptr;
            m_inMultiGroup = false;
        }
    }
    m_root->RemoveItemFromHierarchyAndNotify(path);
}

void CStatusXactApplicator::OnRemove(std::uint32_t id) {
    try {
        m_root->RemoveItemFromHierarchyAndNotify(id);
    } catch (const CSubItemNotExistException& e) {
        btl::LogErr("Unable to remove status data item: %s", e.what());
    }
}

void CStatusXactApplicator::OnRemoveFromGroup(HierarchyItemID& item, HierarchyItemID& group) {
    try {
        m_root->RemoveItemFromGroupAndNotify(item, group);
    } catch (const CSubItemNotExistException& e) {
        btl::LogErr("Unable to remove status data item from its group: %s", e.what());
        return;
    }
    if (CStatusDataItem* member = m_root->GetSubItem(item, true)) member->SetMemberOfGroup(nullptr);
}

// --- builder ---

void CStatusXactBuilder::BuildXact(const HierarchyItemID& path) {
    switch (m_type) {
        case xact_Add:
            BuildAdd(path);
            break;
        case xact_EndAdd:
            BuildEndAdd();
            break;
        case xact_AddSubItems:
            BuildAddSubItems(true);
            break;
        case xact_Edit:
            try {
                BuildEdit(path);
            } catch (const CStatusEditFailureException& e) {
                btl::LogErr("%s", e.what());
            }
            break;
        case xact_Remove:
            m_xact.Remove(path);
            break;
        default:
            break;
    }
}

void CStatusXactBuilder::BuildXact(std::uint32_t id) {
    switch (m_type) {
        case xact_Add:
            BuildAdd(id);
            break;
        case xact_EndAdd:
            BuildEndAdd();
            break;
        case xact_AddSubItems:
            BuildAddSubItems(false);
            break;
        case xact_Edit:
            try {
                BuildEdit(id);
            } catch (const CStatusEditFailureException& e) {
                btl::LogErr("%s", e.what());
            }
            break;
        case xact_Remove:
            m_xact.Remove(id);
            break;
        default:
            break;
    }
}

void CStatusXactBuilder::BuildAdd(const HierarchyItemID& path) {
    m_xact.BeginAdd(m_item.GetStatusItemType(), m_item.GetHierarchyPosition(),
                    CStatusAdd(m_item.GetMetadataID(), m_item.GetControlID(), path));
}

void CStatusXactBuilder::BuildAdd(std::uint32_t id) {
    m_xact.BeginAdd(m_item.GetStatusItemType(), m_item.GetHierarchyPosition(),
                    CStatusAdd(m_item.GetMetadataID(), m_item.GetControlID(), id));
}

void CStatusXactBuilder::BuildEndAdd() {
    m_xact.EndAdd(m_item.GetStatusItemType(), m_item.GetHierarchyPosition());
}

void CStatusXactBuilder::BuildAddSubItems(bool byPath) {
    HierarchyItemID path;
    for (auto it = m_item.GetSubItemBegin(); it != m_item.GetSubItemEnd(); ++it) {
        const CStatusDataItem& sub = *it->second;
        if (byPath) {
            sub.BuildMachineReadableID(path);
            m_xact.BeginAdd(sub.GetStatusItemType(), sub.GetHierarchyPosition(),
                            CStatusAdd(sub.GetMetadataID(), sub.GetControlID(), path));
        } else {
            std::uint32_t id = 0xFFFFFFFFu;
            sub.BuildMachineReadableID(id);
            m_xact.BeginAdd(sub.GetStatusItemType(), sub.GetHierarchyPosition(),
                            CStatusAdd(sub.GetMetadataID(), sub.GetControlID(), id));
        }
    }
}

void CStatusXactBuilder::BuildBeginEdit(const HierarchyItemID& path) {
    m_xact.BeginEdit(m_item.GetStatusItemType(), m_item.GetHierarchyPosition(), path);
}

void CStatusXactBuilder::BuildBeginEdit(std::uint32_t id) {
    m_xact.BeginEdit(m_item.GetStatusItemType(), m_item.GetHierarchyPosition(), id);
}

void CStatusXactBuilder::BuildEndEdit() {
    m_xact.EndEdit(m_item.GetStatusItemType(), m_item.GetHierarchyPosition());
}

void CStatusXactBuilder::BuildValue() {
    const CNVLStatusVariant& value = m_item.GetVariant();
    switch (value.GetDataType()) {
        case CNVLStatusVariant::type_Bool: {
            bool v = false;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        case CNVLStatusVariant::type_Int: {
            std::int32_t v = 0;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        case CNVLStatusVariant::type_Float: {
            float v = 0;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        case CNVLStatusVariant::type_Time: {
            std::int64_t v = 0;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        case CNVLStatusVariant::type_UShort: {
            std::uint16_t v = 0;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        case CNVLStatusVariant::type_ULong: {
            std::uint32_t v = 0;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        case CNVLStatusVariant::type_String: {
            // The value edit is appended in place, so the text is copied once.
            std::string v;
            value.Get(v);
            m_xact.EditStatusData(v);
            break;
        }
        default:
            throw CStatusEditFailureException();
    }
    BuildEndEdit();
}

void CStatusXactBuilder::BuildEdit(const HierarchyItemID& path) {
    BuildBeginEdit(path);
    BuildValue();
}

void CStatusXactBuilder::BuildEdit(std::uint32_t id) {
    BuildBeginEdit(id);
    BuildValue();
}

}  // namespace nvlstatus
