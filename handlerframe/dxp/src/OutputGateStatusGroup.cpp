#include "OutputGateStatusGroup.h"

#include <HandlerFrame/DataTransportHost.h>
#include <HandlerFrame/HandlerStatusManager.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusModelBuilder.h>

#include <boost/date_time/posix_time/time_formatters.hpp>

#include <iterator>
#include <string>

namespace nvlhand::impl::dxp {

namespace {

// The handler gate's group takes the fixed ID 8 under the handler item; a record-set gate's
// group gets the next free ID of its record set's item.
constexpr std::uint64_t c_handlerGroupId = 8;
constexpr std::uint64_t c_allocateId = ~std::uint64_t{0};

enum EItem { eEnabled, eOpeningTime, eClosingTime, eRefresh, eOpen, eHeld };

}  // namespace

COutputGateStatusGroup::COutputGateStatusGroup(IDataTransportHost& host,
                                               const nvldata::CRecordSet* recordSet)
    : m_host(host), m_recordSet(recordSet) {}

nvlstatus::CStatusDataItem* COutputGateStatusGroup::FindParent() const {
    CHandlerStatusManager* status = m_host.GetHandlerStatusManager();
    nvlstatus::CStatusDataItem* root = status != nullptr ? status->GetStatusRoot() : nullptr;
    if (root == nullptr || m_recordSet == nullptr) return root;
    const auto& props = m_recordSet->Properties();
    if (props.IsPropertyNull(nvldata::CRecordSet::prop_StatusId)) return nullptr;
    const std::int64_t id = props.GetPropertyLong(nvldata::CRecordSet::prop_StatusId);
    return id < 0 ? nullptr : root->GetSubItem(static_cast<std::uint64_t>(id), true);
}

bool COutputGateStatusGroup::Create(nvlstatus::CStatusDataItem& parent) {
    btl::LogInfo("Creating output gate status group.");
    const bool recordSetLevel = m_recordSet != nullptr;
    const auto position =
        recordSetLevel ? nvlstatus::posRecordSetSubItem : nvlstatus::posHandlerSubItem;
    for (std::uint64_t& id : m_itemIds) id = parent.AllocateID();
    nvlstatus::StatusDef items[c_itemCount];
    for (int k = 0; k < c_itemCount; ++k) {
        items[k] = nvlstatus::StatusDef(m_itemIds[k],
                                        static_cast<std::uint16_t>(c_firstItemMetadataId + k), 0,
                                        nvlstatus::Other, position, &parent);
    }
    nvlstatus::CStatusModelBuilder builder(*m_host.GetHandlerStatusManager());
    const nvlstatus::StatusGroupDef group(recordSetLevel ? c_allocateId : c_handlerGroupId,
                                          c_groupMetadataId, 0, position, &parent);
    if (builder.AddStatusGroup(group, false, items, std::size(items), true, true, false) ==
        nullptr) {
        return false;
    }
    m_parentId = parent.GetIndex();
    m_created = true;
    return true;
}

void COutputGateStatusGroup::Update(bool enabled, const boost::posix_time::ptime& openingTime,
                                    const boost::posix_time::ptime& closingTime, bool refresh,
                                    bool open, std::int32_t heldCount) {
    nvlstatus::CStatusDataItem* parent = FindParent();
    if (parent == nullptr) return;
    if (m_created && parent->GetIndex() != m_parentId) m_created = false;
    if (!m_created && !Create(*parent)) return;

    auto set = [parent, this](EItem which, auto value) {
        if (nvlstatus::CStatusDataItem* item = parent->GetSubItem(m_itemIds[which], true))
            item->SetData(value, true);
    };
    if (enabled) {
        set(eEnabled, std::int32_t{1});
        set(eOpeningTime, boost::posix_time::to_simple_string(openingTime));
        set(eClosingTime, boost::posix_time::to_simple_string(closingTime));
        set(eRefresh, std::int32_t{refresh ? 1 : 0});
        set(eOpen, std::int32_t{open ? 1 : 0});
        set(eHeld, heldCount);
    } else {
        set(eEnabled, std::int32_t{0});
        set(eOpeningTime, std::string("-"));
        set(eClosingTime, std::string("-"));
        set(eRefresh, std::int32_t{2});
        set(eOpen, std::int32_t{2});
        set(eHeld, std::int32_t{-1});
    }
}

}  // namespace nvlhand::impl::dxp
