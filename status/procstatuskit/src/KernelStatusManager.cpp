#include <ProcStatusKit/KernelStatusManager.h>

#include <Brantel/BTLLogging.h>

using nvlstatus::CStatusDataItem;

namespace {

constexpr std::uint64_t c_rootIndex = 1;

struct HandlerItemDef {
    std::uint64_t id;
    nvlstatus::CNVLStatusVariant::EDataType type;
};

// The handler group's items in order; 62 and 63 start as empty texts.
constexpr HandlerItemDef c_handlerItems[] = {
    {CKernelStatusManager::c_itemName, nvlstatus::CNVLStatusVariant::type_String},
    {CKernelStatusManager::c_itemRunning, nvlstatus::CNVLStatusVariant::type_Bool},
    {CKernelStatusManager::c_itemRestartCount, nvlstatus::CNVLStatusVariant::type_Int},
    {CKernelStatusManager::c_itemLastPing, nvlstatus::CNVLStatusVariant::type_Time},
    {CKernelStatusManager::c_itemResumeTime, nvlstatus::CNVLStatusVariant::type_String},
    {CKernelStatusManager::c_itemStopTime, nvlstatus::CNVLStatusVariant::type_String},
    {CKernelStatusManager::c_itemType, nvlstatus::CNVLStatusVariant::type_Int},
};

std::uint16_t MetadataOf(std::uint64_t id) {
    return id <= 0xFFFF ? static_cast<std::uint16_t>(id) : 0;
}

}  // namespace

CKernelStatusManager::CKernelStatusManager() {
    auto* root = new CStatusDataItem(c_rootIndex, 0, 0, nvlstatus::Process, nvlstatus::posProcess,
                                     nullptr, GetNotifier());
    SetStatusRoot(root);
    m_kernelItem = new CStatusDataItem(nvlstatus::id_KernelItem, 0, 0, nvlstatus::Kernel,
                                       nvlstatus::posProcess, root, GetNotifier());
    root->AddSubItem(m_kernelItem, std::uint64_t{nvlstatus::id_KernelItem});
    CreateComponentStatusGroupKernel();
    auto* collection =
        new CStatusDataItem(c_handlerGroupCollection, 0, 0, nvlstatus::ItemGroup,
                            nvlstatus::posProcessSubItem, m_kernelItem, GetNotifier());
    m_kernelItem->AddSubItem(collection, c_handlerGroupCollection);
}

void CKernelStatusManager::AddHandler(std::int32_t handlerId) {
    const auto index = static_cast<std::uint64_t>(static_cast<std::uint32_t>(handlerId));
    if (handlerId < 0 || m_kernelItem->Contains(index)) {
        btl::LogErr("Unable to add status group for handler %d", static_cast<int>(handlerId));
        return;
    }
    auto* group = new CStatusDataItem(index, 0, 0, nvlstatus::Handler, nvlstatus::posHandler,
                                      m_kernelItem, GetNotifier());
    for (const HandlerItemDef& def : c_handlerItems) {
        auto* item = new CStatusDataItem(def.id, MetadataOf(def.id), 0, nvlstatus::Other,
                                         nvlstatus::posHandlerSubItem, group, GetNotifier());
        group->AddSubItem(item, def.id);
        switch (def.type) {
            case nvlstatus::CNVLStatusVariant::type_String:
                item->SetData(std::string(), false);
                break;
            case nvlstatus::CNVLStatusVariant::type_Bool:
                item->SetData(false, false);
                break;
            case nvlstatus::CNVLStatusVariant::type_Time:
                item->SetData(std::int64_t{0}, false);
                break;
            default:
                item->SetData(std::int32_t{0}, false);
                break;
        }
    }
    m_kernelItem->AddSubItemAndNotify(group, index);
    m_kernelItem->GetSubItem(c_handlerGroupCollection, true)->AddSubItem(group);
}

CStatusDataItem* CKernelStatusManager::GetHandlerGroup(std::int32_t handlerId) const {
    if (handlerId < 0) return nullptr;
    return m_kernelItem->GetSubItem(static_cast<std::uint64_t>(handlerId), true);
}

void CKernelStatusManager::SetHandlerName(std::int32_t handlerId, const std::string& name) {
    UpdateGroupItem(handlerId, c_itemName, name);
}

void CKernelStatusManager::SetHandlerType(std::int32_t handlerId, std::int32_t type) {
    UpdateGroupItem(handlerId, c_itemType, type);
}

template <class V>
void CKernelStatusManager::UpdateGroupItem(std::int32_t handlerId, std::uint64_t itemId,
                                           const V& value) {
    CStatusDataItem* group = GetHandlerGroup(handlerId);
    CStatusDataItem* item = group != nullptr ? group->GetSubItem(itemId, true) : nullptr;
    if (item == nullptr) {
        btl::LogErr("Unable to update status data item for non-existent group %d",
                    static_cast<int>(handlerId));
        return;
    }
    item->SetData(value, true, false);
}

void CKernelStatusManager::UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId,
                                                  bool value) {
    UpdateGroupItem(handlerId, itemId, value);
}

void CKernelStatusManager::UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId,
                                                  std::int32_t value) {
    UpdateGroupItem(handlerId, itemId, value);
}

void CKernelStatusManager::UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId,
                                                  std::int64_t value) {
    UpdateGroupItem(handlerId, itemId, value);
}

void CKernelStatusManager::UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId,
                                                  const std::string& value) {
    UpdateGroupItem(handlerId, itemId, value);
}

void CKernelStatusManager::UpdateKernelItem(std::uint64_t itemId, std::int32_t value) {
    CStatusDataItem* item = m_kernelItem->GetSubItem(itemId, true);
    if (item == nullptr) {
        btl::LogErr("Unable to update status data item for non-existent item %d",
                    static_cast<int>(itemId));
        return;
    }
    item->SetData(value, true, false);
}
