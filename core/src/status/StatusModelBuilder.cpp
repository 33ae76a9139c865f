#include <PlexaroCore/StatusModelBuilder.h>

#include <Brantel/BTLStringUtils.h>

#include <algorithm>
#include <cstdlib>

namespace nvlstatus {

bool CStatusModelBuilder::FileUnderParent(CStatusDataItem* item, CStatusDataItem* parent,
                                          bool notify) {
    return notify ? parent->AddSubItemAndNotify(item, item->GetIndex())
                  : parent->AddSubItem(item, item->GetIndex());
}

CStatusDataItem* CStatusModelBuilder::CreateItem(const StatusDef& def, bool notify) {
    const std::uint64_t id =
        CStatusModelHelpers::IsItemIDOk(def.id) ? def.id : def.parent->AllocateID();
    auto* item = new CStatusDataItem(id, def.metadataId, def.controlId, def.type, def.position,
                                     def.parent, m_manager->GetNotifier());
    if (!FileUnderParent(item, def.parent, notify)) {
        // The hierarchy logged the duplicate; the first item keeps the ID.
        delete item;
        return nullptr;
    }
    if (!def.name.empty()) {
        auto* naming = new CStatusDataItem(id_NamingItem, 0, 0, Naming, posNaming, item,
                                           m_manager->GetNotifier());
        FileUnderParent(naming, item, notify);
        naming->SetData(def.name, false);
    }
    return item;
}

CStatusDataItem* CStatusModelBuilder::AddStatusDataItem(StatusDef def, bool notify,
                                                        bool registerControl) {
    CStatusDataItem* item = CreateItem(def, notify);
    if (item != nullptr && registerControl) m_manager->RegisterControl(item);
    return item;
}

void CStatusModelBuilder::AddStatusDataItems(StatusDef* defs, std::size_t count, bool notify,
                                             bool registerControl) {
    for (std::size_t k = 0; k < count; ++k) AddStatusDataItem(defs[k], notify, registerControl);
}

CStatusDataItem* CStatusModelBuilder::CreateGroup(const StatusGroupDef& def, EStatusItemType type) {
    const std::uint64_t id =
        CStatusModelHelpers::IsItemIDOk(def.id) ? def.id : def.parent->AllocateID();
    return new CStatusDataItem(id, def.metadataId, def.controlId, type, def.position, def.parent,
                               m_manager->GetNotifier());
}

CStatusDataItem* CStatusModelBuilder::AddStatusGroup(StatusGroupDef group, bool multi,
                                                     StatusDef* members, std::size_t count,
                                                     bool registerGroup, bool notify,
                                                     bool registerControl) {
    auto groupItem =
        std::unique_ptr<CStatusDataItem>(CreateGroup(group, multi ? ItemMultiGroup : ItemGroup));
    for (std::size_t k = 0; k < count; ++k) {
        CStatusDataItem* member = CreateItem(members[k], notify);
        groupItem->AddSubItem(member);
        if (registerControl) m_manager->RegisterControl(member);
    }
    CStatusDataItem* item = groupItem.get();
    if (!FileUnderParent(item, group.parent, false)) return nullptr;
    groupItem.release();
    if (registerGroup) m_manager->RegisterGroup(item);
    if (registerControl) m_manager->RegisterControl(item);
    return item;
}

void CStatusModelBuilder::AddStatusGroup(CStatusDataItem* memberParent, CStatusDataItem* group,
                                         StatusDef* members, std::size_t count, bool registerGroup,
                                         bool notify, bool registerControl) {
    for (std::size_t k = 0; k < count; ++k) {
        const StatusDef& def = members[k];
        const std::uint64_t id =
            CStatusModelHelpers::IsItemIDOk(def.id) ? def.id : def.parent->AllocateID();
        auto* item = new CStatusDataItem(id, def.metadataId, def.controlId, def.type, def.position,
                                         def.parent, m_manager->GetNotifier());
        if (!FileUnderParent(item, memberParent, notify)) {
            delete item;
            continue;
        }
        if (notify)
            group->AddGroupSubItemAndNotify(item);
        else
            group->AddSubItem(item);
        if (registerControl) m_manager->RegisterControl(item);
    }
    if (registerGroup) m_manager->RegisterGroup(group);
}

CStatusDataItem* CStatusModelBuilder::AddStatusSubGroup(StatusGroupDef group, StatusDef* members,
                                                        std::size_t count, bool notify,
                                                        bool registerControl) {
    auto groupItem = std::unique_ptr<CStatusDataItem>(CreateGroup(group, ItemGroup));
    for (std::size_t k = 0; k < count; ++k) {
        CStatusDataItem* member = CreateItem(members[k], notify);
        if (notify)
            groupItem->AddGroupSubItemAndNotify(member);
        else
            groupItem->AddSubItem(member);
        if (registerControl) m_manager->RegisterControl(member);
    }
    CStatusDataItem* item = groupItem.get();
    if (!FileUnderParent(item, group.parent, false)) return nullptr;
    groupItem.release();
    if (registerControl) m_manager->RegisterControl(item);
    return item;
}

CStatusDataItem* CStatusModelBuilder::AddMultiGroup(StatusGroupDef group,
                                                    const std::list<CStatusDataItem*>& members,
                                                    bool registerGroup, bool notify,
                                                    bool registerControl) {
    auto groupItem = std::unique_ptr<CStatusDataItem>(CreateGroup(group, ItemMultiGroup));
    for (CStatusDataItem* member : members) {
        if (notify)
            groupItem->AddGroupSubItemAndNotify(member);
        else
            groupItem->AddSubItem(member);
    }
    CStatusDataItem* item = groupItem.get();
    if (!FileUnderParent(item, group.parent, notify)) return nullptr;
    groupItem.release();
    if (registerGroup) m_manager->RegisterGroup(item);
    if (registerControl) m_manager->RegisterControl(item);
    return item;
}

// --- helpers ---

CStatusDataItem* CStatusModelHelpers::GetNamingItem(CStatusDataItem* item) {
    return item == nullptr ? nullptr : item->GetSubItem(std::uint64_t{id_NamingItem}, true);
}

bool CStatusModelHelpers::IsDescendant(const CStatusDataItem* a, const CStatusDataItem* b) {
    if (a == nullptr || b == nullptr) return false;
    for (const CStatusDataItem* p = b->GetParent(); p != nullptr; p = p->GetParent())
        if (p == a) return true;
    return false;
}

bool CStatusModelHelpers::IsAncestor(const HierarchyItemID& a, const HierarchyItemID& b) {
    return b.size() < a.size() && std::equal(b.begin(), b.end(), a.begin());
}

bool CStatusModelHelpers::IsDescendant(const HierarchyItemID& a, const HierarchyItemID& b) {
    return a.size() < b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool CStatusModelHelpers::GroupContains(const CStatusDataItem* group, const CStatusDataItem* item) {
    return group != nullptr && group->ContainsValue(item);
}

bool CStatusModelHelpers::VectorToString(const HierarchyItemID& path, std::string& out) {
    out.clear();
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (k != 0) out += '.';
        out += std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(path[k])));
    }
    return true;
}

bool CStatusModelHelpers::StringToVector(const std::string& text, HierarchyItemID& out) {
    out.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string::npos) dot = text.size();
        const std::string piece = text.substr(start, dot - start);
        // A number that does not read gives 0, as the string-to-number conversion does.
        out.push_back(static_cast<std::uint64_t>(
            static_cast<std::int64_t>(std::strtod(piece.c_str(), nullptr))));
        start = dot + 1;
    }
    return true;
}

}  // namespace nvlstatus
