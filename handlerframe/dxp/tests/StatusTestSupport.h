#pragma once

// A handler status tree for transport tests: the handler's root item and, on request, the
// items of a record set and its records (their IDs kept in the data model's status ID
// properties, as the handler base keeps them), with a record's suspension sub-item 128.

#include <HandlerFrame/HandlerStatusManager.h>

#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>

#include <cstdint>
#include <string>

namespace dxptest {

struct StatusTree {
    StatusTree() { status.InitialiseHandlerItem(5, 0, 0, true); }

    nvlstatus::CStatusDataItem& Root() { return *status.GetStatusRoot(); }

    nvlstatus::CStatusDataItem& AddRecordSetItem(nvldata::CRecordSet& recordSet) {
        nvlstatus::CStatusDataItem& item =
            AddItem(Root(), nvlstatus::RecordSet, nvlstatus::posRecordSet);
        recordSet.Properties().SetPropertyLong(nvldata::CRecordSet::prop_StatusId,
                                               static_cast<std::int32_t>(item.GetIndex()), false);
        return item;
    }
    // The record's item with its suspension sub-item 128.
    nvlstatus::CStatusDataItem& AddRecordItem(nvlstatus::CStatusDataItem& setItem,
                                              nvldata::CRecord& record) {
        nvlstatus::CStatusDataItem& item =
            AddItem(setItem, nvlstatus::Record, nvlstatus::posRecord);
        record.Properties().SetPropertyLong(nvldata::CRecord::prop_StatusId,
                                            static_cast<std::int32_t>(item.GetIndex()), false);
        auto* suspended = new nvlstatus::CStatusDataItem(128, 0, 0, nvlstatus::ControlOnly,
                                                         nvlstatus::posRecordSubItem, &item,
                                                         status.GetNotifier());
        item.AddSubItem(suspended, std::uint64_t{128});
        suspended->SetData(false, false);
        return item;
    }

    // The sub-item of `parent` with that metadata ID; null when there is none.
    static nvlstatus::CStatusDataItem* ByMetadata(const nvlstatus::CStatusDataItem& parent,
                                                  std::uint16_t metadataId) {
        for (auto it = parent.GetSubItemBegin(); it != parent.GetSubItemEnd(); ++it)
            if (it->second->GetMetadataID() == metadataId) return it->second;
        return nullptr;
    }
    // The shown value of the sub-item with that metadata ID, as text ("?" when missing).
    // Booleans show as "true" or "false".
    static std::string Shown(const nvlstatus::CStatusDataItem& parent, std::uint16_t metadataId) {
        const nvlstatus::CStatusDataItem* item = ByMetadata(parent, metadataId);
        if (item == nullptr) return "?";
        if (item->GetDataType() == nvlstatus::CNVLStatusVariant::type_String) {
            std::string text;
            item->GetData(text);
            return text;
        }
        if (item->GetDataType() == nvlstatus::CNVLStatusVariant::type_Bool) {
            bool value = false;
            item->GetData(value);
            return value ? "true" : "false";
        }
        std::int32_t value = 0;
        item->GetData(value);
        return std::to_string(value);
    }

    nvlhand::CHandlerStatusManager status;

private:
    nvlstatus::CStatusDataItem& AddItem(nvlstatus::CStatusDataItem& parent,
                                        nvlstatus::EStatusItemType type,
                                        nvlstatus::EHierarchyPosition position) {
        const std::uint64_t id = parent.AllocateID();
        auto* item =
            new nvlstatus::CStatusDataItem(id, 0, 0, type, position, &parent, status.GetNotifier());
        parent.AddSubItem(item, id);
        return *item;
    }
};

}  // namespace dxptest
