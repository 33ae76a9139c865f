#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroCore/StatusDataItem.h>

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <ctime>

namespace nvlstatus {

// --- notifier ---

void CStatusChangeNotifier::OnStatusAdd(CStatusDataItem& item) {
    for (IStatusChange* listener : m_listeners) listener->OnStatusAdd(item);
}
void CStatusChangeNotifier::OnStatusEdit(CStatusDataItem& item) {
    for (IStatusChange* listener : m_listeners) listener->OnStatusEdit(item);
}
void CStatusChangeNotifier::OnStatusRemove(CStatusDataItem& item) {
    for (IStatusChange* listener : m_listeners) listener->OnStatusRemove(item);
}
void CStatusChangeNotifier::OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) {
    for (IStatusChange* listener : m_listeners) listener->OnStatusRemoveFromGroup(item, group);
}
void CStatusChangeNotifier::OnStatusRename(CStatusDataItem& item) {
    for (IStatusChange* listener : m_listeners) listener->OnStatusRename(item);
}
void CStatusChangeNotifier::OnStatusAddSubItem(CStatusDataItem& group, CStatusDataItem& item) {
    for (IStatusChange* listener : m_listeners) listener->OnStatusAddSubItem(group, item);
}
void CStatusChangeNotifier::OnXactBeginning(const CStatusDataItem& root) {
    for (IStatusChange* listener : m_listeners) listener->OnXactBeginning(root);
}
void CStatusChangeNotifier::OnXactEnded(const CStatusDataItem& root) {
    for (IStatusChange* listener : m_listeners) listener->OnXactEnded(root);
}

// --- item ---

CStatusDataItem::CStatusDataItem() : THierarchyItem(true) {}

CStatusDataItem::CStatusDataItem(std::uint64_t index, std::uint16_t metadataId,
                                 std::uint16_t controlId, EStatusItemType type,
                                 EHierarchyPosition position, CStatusDataItem* parent,
                                 CStatusChangeNotifier* notifier)
    : THierarchyItem(parent, index, type != ItemGroup && type != ItemMultiGroup),
      m_metadataId(metadataId),
      m_controlId(controlId),
      m_type(type),
      m_position(position),
      m_notifier(notifier) {}

template <class V>
void CStatusDataItem::SetValue(const V& value, bool notify, bool force) {
    bool changed = false;
    try {
        changed = m_value.Set(value);
    } catch (const CStatusModelException& e) {
        btl::LogErr("Unable to set data for status data item: %s", e.what());
        return;
    }
    if ((changed || force) && notify && m_notifier != nullptr) m_notifier->OnStatusEdit(*this);
}

template <class V>
void CStatusDataItem::GetValue(V& value) const {
    try {
        m_value.Get(value);
    } catch (const CStatusModelException& e) {
        btl::LogErr("Unable to get data for status data item: %s", e.what());
    }
}

void CStatusDataItem::SetData(bool value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::SetData(std::int32_t value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::SetData(float value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::SetData(std::int64_t value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::SetData(const std::string& value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::SetData(std::uint16_t value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::SetData(std::uint32_t value, bool notify, bool force) {
    SetValue(value, notify, force);
}
void CStatusDataItem::GetData(bool& value) const {
    GetValue(value);
}
void CStatusDataItem::GetData(std::int32_t& value) const {
    GetValue(value);
}
void CStatusDataItem::GetData(float& value) const {
    GetValue(value);
}
void CStatusDataItem::GetData(std::int64_t& value) const {
    GetValue(value);
}
void CStatusDataItem::GetData(std::string& value) const {
    GetValue(value);
}
void CStatusDataItem::GetData(std::uint16_t& value) const {
    GetValue(value);
}
void CStatusDataItem::GetData(std::uint32_t& value) const {
    GetValue(value);
}

void CStatusDataItem::TweakValue() {
    switch (m_value.GetDataType()) {
        case CNVLStatusVariant::type_Bool: {
            bool value = false;
            m_value.Get(value);
            m_value.Set(!value);
            break;
        }
        case CNVLStatusVariant::type_Int: {
            std::int32_t value = 0;
            m_value.Get(value);
            m_value.Set(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u));
            break;
        }
        case CNVLStatusVariant::type_ULong: {
            std::uint32_t value = 0;
            m_value.Get(value);
            m_value.Set(static_cast<std::uint32_t>(value + 1u));
            break;
        }
        case CNVLStatusVariant::type_UShort: {
            std::uint16_t value = 0;
            m_value.Get(value);
            m_value.Set(static_cast<std::uint16_t>(value + 1u));
            break;
        }
        case CNVLStatusVariant::type_Time:
            m_value.Set(static_cast<std::int64_t>(std::time(nullptr)));
            break;
        default:
            throw CInvalidDataTypeException();
    }
}

void CStatusDataItem::DecrementValue() {
    switch (m_value.GetDataType()) {
        case CNVLStatusVariant::type_Int: {
            std::int32_t value = 0;
            m_value.Get(value);
            m_value.Set(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) - 1u));
            break;
        }
        case CNVLStatusVariant::type_ULong: {
            std::uint32_t value = 0;
            m_value.Get(value);
            m_value.Set(static_cast<std::uint32_t>(value - 1u));
            break;
        }
        case CNVLStatusVariant::type_UShort: {
            std::uint16_t value = 0;
            m_value.Get(value);
            m_value.Set(static_cast<std::uint16_t>(value - 1u));
            break;
        }
        default:
            throw CInvalidDataTypeException();
    }
}

void CStatusDataItem::InitialiseHandlerItem(std::uint64_t index, CStatusChangeNotifier* notifier) {
    SetIndex(index);
    m_notifier = notifier;
    m_type = Handler;
    m_position = posHandler;
    m_metadataId = 0;
    m_controlId = 0;
}

void CStatusDataItem::InitialiseKernelItem(std::uint64_t index, CStatusChangeNotifier* notifier) {
    SetIndex(index);
    m_notifier = notifier;
    m_type = Kernel;
    m_position = posProcess;
    m_metadataId = 0;
    m_controlId = 0;
}

PerfData* CStatusDataItem::GetPerfData(std::uint64_t slot) const {
    nvldata::CDataItem* entity = GetDataModelEntity();
    if (entity != nullptr) {
        if (m_type == Handler)
            if (auto* handler = dynamic_cast<nvldata::CHandler*>(entity))
                return handler->LocalData().Get(slot);
        if (m_type == RecordSet)
            if (auto* recordSet = dynamic_cast<nvldata::CRecordSet*>(entity))
                return recordSet->LocalData().Get(slot);
        if (m_type == Record)
            if (auto* record = dynamic_cast<nvldata::CRecord*>(entity))
                return record->LocalData().Get(slot);
    }
    if (m_type != Handler && m_type != RecordSet && m_type != Record)
        btl::LogErr("Unable to obtain performance data for non-schema item");
    return nullptr;
}

void CStatusDataItem::AddRecipient(std::int32_t id) {
    if (!IsSubscribedTo(id)) m_recipients.push_back(id);
}

void CStatusDataItem::RemoveRecipient(std::int32_t id) {
    auto found = std::find(m_recipients.begin(), m_recipients.end(), id);
    if (found != m_recipients.end()) m_recipients.erase(found);
}

bool CStatusDataItem::IsSubscribedTo(std::int32_t id) const {
    return std::find(m_recipients.begin(), m_recipients.end(), id) != m_recipients.end();
}

std::uint64_t CStatusDataItem::AllocateID() {
    if (GetRecycleBinSize() > 1000) {
        std::uint64_t index = 0;
        while (GetRecycleBinFront(index)) {
            RecycleBinPopFront();
            if (index > id_MaxSpecialStatusValue) {
                if (index == c_noIndex) throw CStatusUnableToAllocateID();
                return index;
            }
        }
    }
    std::uint64_t id = m_idHighWater;
    if (id <= id_MaxSpecialStatusValue) id = id_MaxSpecialStatusValue + 1;
    if (id == c_noIndex) throw CStatusUnableToAllocateID();
    m_idHighWater = id + 1;
    return id;
}

bool CStatusDataItem::AddSubItemAndNotify(CStatusDataItem* item, std::uint64_t index) {
    if (!AddSubItem(item, index)) return false;
    if (m_notifier != nullptr) m_notifier->OnStatusAdd(*item);
    return true;
}

bool CStatusDataItem::AddSubItemAndNotify(CStatusDataItem* item, const HierarchyItemID& id) {
    if (!AddSubItem(item, id)) return false;
    if (m_notifier != nullptr) m_notifier->OnStatusAdd(*item);
    return true;
}

bool CStatusDataItem::AddSubItemAndNotify(CStatusDataItem* item, const std::string& address) {
    if (!AddSubItem(item, address)) return false;
    if (m_notifier != nullptr) m_notifier->OnStatusAdd(*item);
    return true;
}

void CStatusDataItem::AddGroupSubItemAndNotify(CStatusDataItem* item) {
    AddSubItem(item);
    if (m_notifier != nullptr) m_notifier->OnStatusAddSubItem(*this, *item);
}

void CStatusDataItem::RemoveGroupSubItemAndNotify(CStatusDataItem* item) {
    RemoveSubItem(item);
    if (m_notifier != nullptr) m_notifier->OnStatusRemoveFromGroup(*item, *this);
}

void CStatusDataItem::NotifyRemoveAndDelete(CStatusDataItem* item) {
    if (m_notifier != nullptr) m_notifier->OnStatusRemove(*item);
    delete item;
}

void CStatusDataItem::RemoveSubItemAndNotify(CStatusDataItem* item) {
    NotifyRemoveAndDelete(RemoveSubItem(item));
}

void CStatusDataItem::RemoveSubItemAndNotify(std::uint64_t index) {
    NotifyRemoveAndDelete(RemoveSubItem(index));
}

void CStatusDataItem::RemoveItemFromHierarchyAndNotify(const HierarchyItemID& id) {
    CStatusDataItem* item = RemoveItemFromHierarchy(id);
    if (item != nullptr) {
        NotifyRemoveAndDelete(item);
        return;
    }
    if (btl::IsProtoLoggingEnabled()) {
        std::string text;
        for (std::size_t k = 0; k < id.size(); ++k) {
            if (k != 0) text += '.';
            text += std::to_string(id[k]);
        }
        btl::LogProto("Unable to remove non-existent item from hierarchy, item id = %s",
                      text.c_str());
    }
}

void CStatusDataItem::RemoveItemFromHierarchyAndNotify(std::uint32_t identifier) {
    CStatusDataItem* item = RemoveItemFromHierarchy(identifier);
    if (item != nullptr) NotifyRemoveAndDelete(item);
}

void CStatusDataItem::RemoveItemFromGroupAndNotify(const HierarchyItemID& item,
                                                   const HierarchyItemID& group) {
    CStatusDataItem* member = GetSubItem(item, true);
    CStatusDataItem* owner = GetSubItem(group, true);
    if (member == nullptr || owner == nullptr) return;
    owner->RemoveSubItem(member);
    if (m_notifier != nullptr) m_notifier->OnStatusRemoveFromGroup(*member, *owner);
}

}  // namespace nvlstatus
