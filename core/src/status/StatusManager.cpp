#include <PlexaroCore/StatusManager.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>

namespace nvlstatus {

CStatusManager::CStatusManager()
    : m_ownedNotifier(std::make_unique<CStatusChangeNotifier>()),
      m_notifier(m_ownedNotifier.get()) {}

CStatusManager::CStatusManager(const CStatusManager& other)
    : m_root(other.m_root),
      m_notifier(other.m_notifier),
      m_componentGroup(other.m_componentGroup) {}

CStatusManager& CStatusManager::operator=(const CStatusManager& other) {
    if (this == &other) return *this;
    // An owned tree or notifier that the other works on stays owned here: freeing it would
    // leave the other (a copy of this manager) pointing at freed memory.
    if (m_ownedRoot != nullptr && m_ownedRoot.get() != other.m_root) m_ownedRoot.reset();
    if (m_ownedNotifier != nullptr && m_ownedNotifier.get() != other.m_notifier &&
        m_ownedRoot == nullptr) {
        m_ownedNotifier.reset();
    }
    m_root = other.m_root;
    m_notifier = other.m_notifier;
    m_componentGroup = other.m_componentGroup;
    return *this;
}

CStatusManager::~CStatusManager() {
    // The tree first: its items point at the notifier.
    m_ownedRoot.reset();
}

void CStatusManager::SetStatusRoot(CStatusDataItem* root) {
    m_ownedRoot.reset(root);
    m_root = root;
}

CStatusDataItem* CStatusManager::GetStatusDataItem(std::uint64_t id) const {
    return m_root->GetSubItem(id, false);
}
CStatusDataItem* CStatusManager::GetStatusDataItem(const HierarchyItemID& id) const {
    return m_root->GetSubItem(id, false);
}
CStatusDataItem* CStatusManager::GetStatusDataItem(std::uint32_t identifier) const {
    return m_root->GetSubItem(identifier, false);
}
CStatusDataItem* CStatusManager::GetStatusDataItem(const std::string& address) const {
    return m_root->GetSubItem(address, false);
}

void CStatusManager::AddSubItem(CStatusDataItem* item) {
    if (m_root->Contains(item->GetIndex())) throw CHierarchyItemDuplicateException();
    m_root->AddSubItem(item, item->GetIndex());
    m_notifier->OnStatusAdd(*item);
}

CStatusDataItem* CStatusManager::AddSubItem(std::uint64_t id, std::uint16_t metadataId,
                                            std::uint16_t controlId, EStatusItemType type,
                                            EHierarchyPosition position) {
    if (m_root->Contains(id)) throw CHierarchyItemDuplicateException();
    auto* item = new CStatusDataItem(id, metadataId, controlId, type, position, m_root,
                                     m_notifier);
    m_root->AddSubItem(item, id);
    m_notifier->OnStatusAdd(*item);
    return item;
}

CStatusDataItem* CStatusManager::RemoveSubItem(CStatusDataItem* item) {
    CStatusDataItem* removed = m_root->RemoveSubItem(item);
    m_notifier->OnStatusRemove(*removed);
    return removed;
}

CStatusDataItem* CStatusManager::RemoveSubItem(std::uint64_t id) {
    CStatusDataItem* removed = m_root->RemoveSubItem(id);
    m_notifier->OnStatusRemove(*removed);
    return removed;
}

CStatusDataItem* CStatusManager::RemoveSubItem(const HierarchyItemID& id) {
    CStatusDataItem* removed = m_root->RemoveItemFromHierarchy(id);
    if (removed != nullptr) m_notifier->OnStatusRemove(*removed);
    return removed;
}

CStatusDataItem* CStatusManager::RemoveSubItem(std::uint32_t identifier) {
    CStatusDataItem* removed = m_root->RemoveItemFromHierarchy(identifier);
    if (removed != nullptr) m_notifier->OnStatusRemove(*removed);
    return removed;
}

CStatusDataItem* CStatusManager::GetCollection(CStatusDataItem* parent, std::uint64_t id,
                                               EHierarchyPosition position) {
    CStatusDataItem* collection = parent->GetSubItem(id, true);
    if (collection == nullptr) {
        collection = new CStatusDataItem(id, 0, 0, ItemGroup, position, parent, m_notifier);
        parent->AddSubItem(collection, id);
    }
    return collection;
}

void CStatusManager::RegisterIn(CStatusDataItem* item, std::uint64_t collectionId,
                                bool checkPresence) {
    CStatusDataItem* parent = item->GetParent();
    if (parent == nullptr) return;
    CStatusDataItem* collection = GetCollection(parent, collectionId, item->GetHierarchyPosition());
    if (!checkPresence || !parent->Contains(item->GetIndex()))
        parent->AddSubItem(item, item->GetIndex());
    if (!checkPresence || !collection->ContainsValue(item)) collection->AddSubItem(item);
}

void CStatusManager::DeregisterFrom(CStatusDataItem* item, std::uint64_t collectionId) {
    CStatusDataItem* parent = item->GetParent();
    if (parent == nullptr) return;
    CStatusDataItem* collection = parent->GetSubItem(collectionId, true);
    if (collection == nullptr) return;
    if (item->IsGroup()) item->RemoveAllSubItems();
    collection->RemoveSubItem(item);
    parent->RemoveSubItemAndNotify(item);
}

void CStatusManager::RegisterGroup(CStatusDataItem* group) {
    RegisterIn(group, id_GroupCollection, true);
}

void CStatusManager::DeregisterGroup(CStatusDataItem* group) {
    DeregisterFrom(group, id_GroupCollection);
}

void CStatusManager::RegisterGroupKernel(CStatusDataItem* group) {
    RegisterIn(group, id_KernelGroupCollection, false);
}

void CStatusManager::DeregisterGroupKernel(CStatusDataItem* group) {
    DeregisterFrom(group, id_KernelGroupCollection);
}

void CStatusManager::RegisterControl(CStatusDataItem* item) {
    if (item->GetControlID() == 0) return;
    if (item->GetStatusItemType() == Kernel) {
        RegisterControlKernel(item);
        return;
    }
    RegisterIn(item, id_ControlCollection, true);
}

void CStatusManager::RegisterControlKernel(CStatusDataItem* item) {
    if (item->GetControlID() == 0) return;
    RegisterIn(item, id_KernelControlCollection, true);
}

void CStatusManager::DeregisterControl(CStatusDataItem* item) {
    const std::uint64_t collectionId =
        item->GetStatusItemType() == Kernel ? id_KernelControlCollection : id_ControlCollection;
    CStatusDataItem* parent = item->GetParent();
    if (parent == nullptr) return;
    CStatusDataItem* collection = parent->GetSubItem(collectionId, true);
    if (collection == nullptr || !collection->ContainsValue(item)) return;
    collection->RemoveSubItem(item);
    parent->RemoveSubItemAndNotify(item);
}

void CStatusManager::DeregisterControlKernel(CStatusDataItem* item) {
    CStatusDataItem* parent = item->GetParent();
    if (parent == nullptr) return;
    CStatusDataItem* collection =
        parent->GetSubItem(std::uint64_t{id_KernelControlCollection}, true);
    if (collection == nullptr || !collection->ContainsValue(item)) return;
    collection->RemoveSubItem(item);
    parent->RemoveSubItemAndNotify(item);
}

CStatusDataItem* CStatusManager::RegisterGroupSubItem(std::uint64_t id, std::uint16_t metadataId,
                                                      std::uint16_t controlId,
                                                      CStatusDataItem* group,
                                                      CStatusDataItem* parent) {
    if (parent == nullptr && group != nullptr) parent = group->GetParent();
    if (parent == nullptr || group == nullptr) return nullptr;
    const std::uint32_t parentPosition = parent->GetHierarchyPosition();
    if (parentPosition > posRecord || parentPosition % 2 != 0) {
        btl::LogErr("Unable to register group.");
        return nullptr;
    }
    if (id == CStatusDataItem::c_noIndex) id = parent->AllocateID();
    auto* item = new CStatusDataItem(id, metadataId, controlId, Other,
                                     static_cast<EHierarchyPosition>(parentPosition + 1), parent,
                                     m_notifier);
    if (!parent->AddSubItem(item, id)) {
        delete item;
        return nullptr;
    }
    group->AddSubItem(item, std::uint64_t{metadataId});
    return item;
}

CStatusDataItem* CStatusManager::BuildComponentGroup(CStatusDataItem* parent,
                                                     EHierarchyPosition position, bool kernel) {
    struct Entry {
        std::uint64_t id;
        std::uint16_t metadataId;
        std::uint16_t controlId;
    };
    static const Entry process[] = {
        {59, 44, 0}, {58, 45, 0}, {129, 91, 52}, {130, 92, 51}, {134, 117, 55}};
    static const Entry kernelItems[] = {{id_Kernel59, 44, 0},
                                        {id_Kernel58, 45, 0},
                                        {id_KernelLoggingLevel, 91, 52},
                                        {id_KernelProtocolLogging, 92, 51},
                                        {134, 117, 55}};
    const Entry* entries = kernel ? kernelItems : process;

    auto* group = new CStatusDataItem(kernel ? id_KernelComponentGroup : id_ComponentGroup, 42, 0,
                                      ItemGroup, position, parent, m_notifier);
    if (parent->Contains(group->GetIndex())) {
        // A second component group under the same parent: keep the first.
        btl::LogErr("Unable to add hierarchy item: %s, id = %d",
                    CHierarchyItemDuplicateException().what(), static_cast<int>(group->GetIndex()));
        delete group;
        return nullptr;
    }
    if (kernel)
        RegisterGroupKernel(group);
    else
        RegisterGroup(group);
    m_componentGroup = group;

    for (std::size_t k = 0; k < 5; ++k) {
        auto* item = new CStatusDataItem(entries[k].id, entries[k].metadataId, entries[k].controlId,
                                         Other, position, parent, m_notifier);
        if (!parent->AddSubItem(item, entries[k].id)) {
            delete item;
            continue;
        }
        group->AddSubItem(item);
        switch (k) {
            case 0:
            case 1:
                item->SetData(std::int32_t{0}, false);
                break;
            case 2:
                item->SetData(static_cast<std::int32_t>(btl::GetLoggingLevel()), false);
                break;
            case 3:
                item->SetData(btl::IsProtoLoggingEnabled(), false);
                break;
            default:
                item->SetData(ConvertLogFileSizeFromBytesToMB(btl::GetMaxLogSize()), false);
                break;
        }
    }
    return group;
}

CStatusDataItem* CStatusManager::CreateComponentStatusGroup(EHierarchyPosition position,
                                                            CStatusDataItem* parent) {
    return BuildComponentGroup(parent != nullptr ? parent : m_root, position, false);
}

void CStatusManager::CreateComponentStatusGroupKernel() {
    CStatusDataItem* kernelItem = m_root->GetSubItem(std::uint64_t{id_KernelItem}, true);
    if (kernelItem == nullptr) {
        btl::LogErr("Unable to obtain kernel item!");
        return;
    }
    BuildComponentGroup(kernelItem, posProcessSubItem, true);
}

void CStatusManager::Enumerate(const CStatusEnumParams& params) {
    const HierarchyItemID& start = params.GetStatusDataItem();
    if (start.empty()) return;
    const CStatusDataItem* item =
        start.size() == 1 ? m_root : m_root->GetSubItem(start, true);
    if (item == nullptr) return;
    const auto type = params.GetType();
    if (type == CStatusEnumParams::type_AllIfGroup && !item->IsGroup()) return;
    for (auto it = item->GetSubItemBegin(); it != item->GetSubItemEnd(); ++it) {
        CStatusDataItem& sub = *it->second;
        const EStatusItemType subType = sub.GetStatusItemType();
        bool visit = false;
        switch (type) {
            case CStatusEnumParams::type_All:
            case CStatusEnumParams::type_AllIfGroup:
                visit = true;
                break;
            case CStatusEnumParams::type_Groups:
                visit = sub.IsGroup();
                break;
            case CStatusEnumParams::type_DataItems:
                visit = subType == ControlOnly || subType == Other;
                break;
            case CStatusEnumParams::type_OtherItems:
                visit = !sub.IsGroup() && subType != Naming && subType != ControlOnly &&
                        subType != Other;
                break;
            default:
                return;
        }
        if (visit) params.GetIStatusEnum().OnEnumStatusItem(sub);
    }
}

std::string CStatusManager::ConvertLogFileSizeFromBytesToMB(std::uint64_t bytes) {
    std::string text;
    btl::FormatString(text, "%.0f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

}  // namespace nvlstatus
