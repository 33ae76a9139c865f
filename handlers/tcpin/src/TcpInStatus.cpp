// The handler's status items: a control item that offers the tracing commands, and a status
// group showing the listening port, the number of connected contributors and whether tracing
// is on. They are made once at start-up, under the root of the handler's status tree.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusModelBuilder.h>

#include <string>

#include "TcpInHandler.h"

void CTcpIn::CreateStatusItems() {
    nvlstatus::CStatusManager& manager = GetRealHandler().GetHandlerStatusManager();
    nvlstatus::CStatusDataItem* root = manager.GetStatusRoot();
    if (root == nullptr) {
        btl::LogWarn("Unable to create the handler's status items - no status root");
        return;
    }
    try {
        const uint64_t controlId = manager.AllocateID();
        auto* control = new nvlstatus::CStatusDataItem(controlId, 0, 0, nvlstatus::ControlOnly,
                                                       nvlstatus::posHandlerSubItem, root,
                                                       manager.GetNotifier());
        root->AddSubItem(control, controlId);
        if (nvlstatus::CStatusDataItem* page = GetHandlerStatusPage(0)) page->AddSubItem(control);
        manager.RegisterControl(control);
        control->SetData(IsTracing(), true, false);
        m_tracingControlId = controlId;

        m_portItemId = manager.AllocateID();
        m_connectionsItemId = manager.AllocateID();
        m_tracingItemId = manager.AllocateID();
        nvlstatus::StatusDef items[3] = {
            {m_portItemId, kPortMetadataId, 0, nvlstatus::Other, nvlstatus::posHandlerSubItem,
             root},
            {m_connectionsItemId, kConnectionsMetadataId, 0, nvlstatus::Other,
             nvlstatus::posHandlerSubItem, root},
            {m_tracingItemId, kTracingMetadataId, kTracingControlId, nvlstatus::Other,
             nvlstatus::posHandlerSubItem, root},
        };
        nvlstatus::CStatusModelBuilder builder(manager);
        builder.AddStatusGroup(nvlstatus::StatusGroupDef(~uint64_t{0}, kStatusGroupMetadataId,
                                                         kTracingControlId,
                                                         nvlstatus::posHandlerSubItem, root),
                               false, items, 3, true, true, true);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to create the handler's status items - %s", e.what());
        return;
    }
    EditStatusItem(m_portItemId, std::string(m_settings.port.data(), m_settings.port.length()));
    EditStatusItem(m_connectionsItemId, m_server ? m_server->GetClientCount() : uint32_t{0});
    EditStatusItem(m_tracingItemId, IsTracing());
}

template <class V>
void CTcpIn::EditStatusItem(uint64_t id, const V& value) {
    if (id == ~uint64_t{0}) return;
    GetRealHandler().GetHandlerStatusManager().EditItem(id, value);
}

template void CTcpIn::EditStatusItem(uint64_t, const bool&);
template void CTcpIn::EditStatusItem(uint64_t, const uint32_t&);
template void CTcpIn::EditStatusItem(uint64_t, const std::string&);
