#include "DataStatusSync.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>

namespace nvlhand::impl {

namespace {

using nvlstatus::CStatusDataItem;

constexpr std::uint64_t kCommentItem = 10;

template <class Props>
std::int64_t StatusId(const Props& props, std::uint32_t id) {
    return props.IsPropertyNull(id) ? -1 : props.GetPropertyLong(id);
}

std::string Comment(const nvldata::CRecordSet& recordSet) {
    const auto& props = recordSet.Properties();
    if (props.IsPropertyNull(nvldata::CRecordSet::prop_Comment)) return {};
    return props.GetPropertyString(nvldata::CRecordSet::prop_Comment);
}

}  // namespace

CDataStatusSync::CDataStatusSync(nvldata::CData& data, CHandlerStatusManager& status,
                                 CHandlerBase& base, std::string handlerName)
    : m_data(data), m_status(status), m_base(base), m_name(std::move(handlerName)) {
    m_data.GetChangeNotifier().RegisterSchema(*this);
}

CDataStatusSync::~CDataStatusSync() {
    m_data.GetChangeNotifier().DeregisterSchema(*this);
}

bool CDataStatusSync::IsOwn(const nvldata::CHandler& handler) const {
    return handler.GetName() == m_name && m_status.GetStatusRoot() != nullptr;
}

void CDataStatusSync::CreateItems(const nvldata::CHandler& handler) {
    handler.RecordSets().ForEachItem([&](nvldata::CRecordSet& recordSet) {
        OnRecordSetAdd(handler, recordSet);
        recordSet.Records().ForEachItem(
            [&](nvldata::CRecord& record) { OnRecordAdd(handler, recordSet, record); });
    });
}

CStatusDataItem* CDataStatusSync::RecordSetItem(const nvldata::CRecordSet& recordSet) const {
    CStatusDataItem* root = m_status.GetStatusRoot();
    const std::int64_t id = StatusId(recordSet.Properties(), nvldata::CRecordSet::prop_StatusId);
    if (root == nullptr || id < 0) return nullptr;
    CStatusDataItem* item = root->GetSubItem(static_cast<std::uint64_t>(id));
    return item != nullptr && item->GetStatusItemType() == nvlstatus::RecordSet ? item : nullptr;
}

CStatusDataItem* CDataStatusSync::RecordItem(const nvldata::CRecordSet& recordSet,
                                             const nvldata::CRecord& record) const {
    CStatusDataItem* setItem = RecordSetItem(recordSet);
    const std::int64_t id = StatusId(record.Properties(), nvldata::CRecord::prop_StatusId);
    if (setItem == nullptr || id < 0) return nullptr;
    return setItem->GetSubItem(static_cast<std::uint64_t>(id));
}

void CDataStatusSync::OnRecordSetAdd(const nvldata::CHandler& handler,
                                     const nvldata::CRecordSet& recordSet) {
    if (!IsOwn(handler) || RecordSetItem(recordSet) != nullptr) return;
    CStatusDataItem* root = m_status.GetStatusRoot();
    std::uint64_t id = 0;
    try {
        id = root->AllocateID();
    } catch (const std::exception&) {
        // Without an identifier the record set has no item; the handler runs on.
        btl::LogErr("Logic error:  Unable to allocate status ID for RecSet %s",
                    recordSet.GetName().c_str());
        return;
    }
    auto* item = new CStatusDataItem(id, 0, 0, nvlstatus::RecordSet, nvlstatus::posRecordSet,
                                     root, m_status.GetNotifier());
    if (!root->AddSubItemAndNotify(item, id)) {
        delete item;
        return;
    }
    const_cast<nvldata::CRecordSet&>(recordSet).Properties().SetPropertyLong(
        nvldata::CRecordSet::prop_StatusId, static_cast<std::int32_t>(id), false);
    auto* comment = new CStatusDataItem(kCommentItem, 0, 0, nvlstatus::Other,
                                        nvlstatus::posRecordSetSubItem, item,
                                        m_status.GetNotifier());
    if (item->AddSubItem(comment, kCommentItem)) {
        comment->SetData(Comment(recordSet), false);
    } else {
        delete comment;
    }
    item->SetDataModelEntity(const_cast<nvldata::CRecordSet*>(&recordSet));
    m_status.CreateRecordSetGroups(*item);
    m_base.OnSetRecordSetControlID(*item, recordSet);
}

void CDataStatusSync::OnRecordSetEdit(const nvldata::CHandler& handler,
                                      const nvldata::CRecordSet& recordSet,
                                      nvldata::CRecordSet::PropIds id) {
    if (!IsOwn(handler) || id == nvldata::CRecordSet::prop_StatusId) return;
    CStatusDataItem* item = RecordSetItem(recordSet);
    if (id == nvldata::CRecordSet::prop_Comment) {
        CStatusDataItem* comment = item != nullptr ? item->GetSubItem(kCommentItem) : nullptr;
        if (comment == nullptr) {
            btl::LogErr(
                "Attempted to update comment for record set [%s], handler [%s] prior to item "
                "creation",
                recordSet.GetName().c_str(), handler.GetName().c_str());
            return;
        }
        comment->SetData(Comment(recordSet));
    }
    // The handler may choose its control ID by the record set's settings.
    if (item != nullptr) m_base.OnSetRecordSetControlID(*item, recordSet);
}

void CDataStatusSync::OnRecordSetRemove(const nvldata::CHandler& handler,
                                        const nvldata::CRecordSet& recordSet) {
    if (!IsOwn(handler)) return;
    if (CStatusDataItem* item = RecordSetItem(recordSet)) {
        m_base.OnStatusRecordSetRemove(recordSet, *item);
        m_status.GetStatusRoot()->RemoveSubItemAndNotify(item);
    }
}

void CDataStatusSync::OnRecordAdd(const nvldata::CHandler& handler,
                                  const nvldata::CRecordSet& recordSet,
                                  nvldata::CRecord& record) {
    if (!IsOwn(handler) || record.GetName().empty()) return;
    CStatusDataItem* setItem = RecordSetItem(recordSet);
    if (setItem == nullptr || RecordItem(recordSet, record) != nullptr) return;
    std::uint64_t id = 0;
    try {
        id = setItem->AllocateID();
    } catch (const std::exception&) {
        btl::LogErr("Logic error:  Unable to allocate status ID for record [%s], recordset [%s]",
                    record.GetName().c_str(), recordSet.GetName().c_str());
        return;
    }
    auto* item = new CStatusDataItem(id, 0, 0, nvlstatus::Record, nvlstatus::posRecord, setItem,
                                     m_status.GetNotifier());
    record.Properties().SetPropertyLong(nvldata::CRecord::prop_StatusId,
                                        static_cast<std::int32_t>(id), false);
    item->SetDataModelEntity(&record);
    m_base.OnSetRecordControlID(*item, recordSet, record);
    if (!setItem->AddSubItem(item, id)) delete item;
}

void CDataStatusSync::OnRecordRemove(const nvldata::CHandler& handler,
                                     const nvldata::CRecordSet& recordSet,
                                     nvldata::CRecord& record) {
    if (!IsOwn(handler)) return;
    CStatusDataItem* setItem = RecordSetItem(recordSet);
    CStatusDataItem* item = RecordItem(recordSet, record);
    if (setItem == nullptr || item == nullptr) return;
    m_base.OnStatusRecordRemove(recordSet, record, *item);
    setItem->RemoveSubItemAndNotify(item);
}

}  // namespace nvlhand::impl
