// Suspension of the handler's output: the exported calls switch the output data pipeline only;
// the handler-level command also keeps the setting in the handler's registry key, from which
// the next start-up applies it.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

constexpr const char* kSuspended = "Suspended";

// The pipeline switches the suspension of the handler's own items; the callers hand them in as
// they see them.
template <class Item>
Item& Own(const Item& item) {
    return const_cast<Item&>(item);
}

// A boolean property; false when null.
template <class Props>
bool Flag(const Props& props, std::uint32_t id) {
    return !props.IsPropertyNull(id) && props.GetPropertyBool(id);
}

// Sets the suspension control (item 128) under `item`; nothing when either is missing.
void ShowSuspended(nvlstatus::CStatusDataItem* item, bool suspended) {
    if (item == nullptr) return;
    if (nvlstatus::CStatusDataItem* control = item->GetSubItem(std::uint64_t{128})) {
        control->SetData(suspended);
    }
}

}  // namespace

void CHandlerBaseImpl::SuspendHandler(const nvldata::CHandler& handler, bool suspend) {
    if (m_transport) m_transport->SetHandlerSuspension(Own(handler), suspend);
}

void CHandlerBaseImpl::SuspendRecordset(const nvldata::CRecordSet& recordSet, bool suspend) {
    if (m_transport) m_transport->SetRecordSetSuspension(Own(recordSet), suspend);
}

void CHandlerBaseImpl::SuspendRecord(const nvldata::CRecord& record, bool suspend) {
    if (m_transport) m_transport->SetRecordSuspension(Own(record), suspend);
}

void CHandlerBaseImpl::SetHandlerSuspension(bool suspend) {
    nvldata::CHandler* handler = GetDataHandler();
    if (handler == nullptr) return;
    SuspendHandler(*handler, suspend);
    const auto& props = handler->Properties();
    const bool shown = props.IsPropertyNull(nvldata::CHandler::prop_CacheStatus)
                           ? suspend
                           : props.GetPropertyBool(nvldata::CHandler::prop_CacheStatus);
    ShowSuspended(m_statusManager->GetStatusRoot(), shown);
}

nvlstatus::CStatusDataItem* CHandlerBaseImpl::RecordSetStatusItem(
    const nvldata::CRecordSet& recordSet) {
    return m_statusSync->RecordSetItem(recordSet);
}

void CHandlerBaseImpl::ApplyStoredSuspension() {
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(m_name));
        std::uint32_t suspended = 0;
        if (key.ReadDWORD(suspended, kSuspended) && suspended != 0) SetHandlerSuspension(true);
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to open handler registry key - using default suspension settings (%s)",
                     error.what());
    }
}

void CHandlerBaseImpl::RunHandlerSuspensionCommand(std::uint64_t option) {
    SetHandlerSuspension(option == 0);
    nvldata::CHandler* handler = GetDataHandler();
    const bool suspended =
        handler != nullptr && Flag(handler->Properties(), nvldata::CHandler::prop_CacheStatus);
    std::unique_ptr<btl::BTLRegistryKey> key;
    try {
        key = std::make_unique<btl::BTLRegistryKey>(btl::HKEY_LOCAL_MACHINE,
                                                    nvlconst::GetHandlerRegKey(m_name), true, true);
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to open handler registry key - using default suspension settings (%s)",
                     error.what());
        return;
    }
    try {
        key->WriteDWORD(suspended ? 1 : 0, kSuspended);
    } catch (const std::exception& error) {
        btl::LogWarn(
            "Unable to write handler registry key - using default suspension settings (%s)",
            error.what());
    }
}

void CHandlerBaseImpl::RunRecordSetSuspensionCommand(std::uint64_t option,
                                                     nvldata::CRecordSet& recordSet) {
    SuspendRecordset(recordSet, option == 0);
    ShowSuspended(RecordSetStatusItem(recordSet),
                  Flag(recordSet.Properties(), nvldata::CRecordSet::prop_CacheStatus));
}

void CHandlerBaseImpl::RunRecordSuspensionCommand(std::uint64_t option,
                                                  nvldata::CRecordSet& recordSet,
                                                  nvldata::CRecord& record) {
    SuspendRecord(record, option == 0);
    ShowSuspended(m_statusSync->RecordItem(recordSet, record),
                  Flag(record.Properties(), nvldata::CRecord::prop_CacheStatus));
}

}  // namespace nvlhand::impl
