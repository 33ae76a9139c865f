// The TC2I handler's status items and operator commands: the listening port, the number of
// connected clients and whether tracing is on, and the commands that reset the connections,
// switch tracing and clear one record.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusModelBuilder.h>

#include <exception>

#include "TcpInFrame/TcpInFrame.h"
#include "TcpInFrame/TraceServer.h"

namespace tcpi {

namespace {

enum ECommand : std::uint64_t {
    cmd_ResetConnections = 1,
    cmd_EnableTracing = 2,
    cmd_DisableTracing = 3,
    cmd_ClearRecord = 1,
};

constexpr std::uint16_t c_portMetadataId = 203;
constexpr std::uint16_t c_clientsMetadataId = 204;

}  // namespace

void CTcpInFrame::BuildStatusItems() {
    nvlhand::CHandlerStatusManager& manager = GetHandlerStatusManager();
    nvlstatus::CStatusDataItem* root = manager.GetStatusRoot();
    // Without a status tree (a handler object run outside the framework) there is nothing to show.
    if (root == nullptr) return;
    try {
        m_portItemId = root->AllocateID();
        m_clientsItemId = root->AllocateID();
        m_tracingItemId = root->AllocateID();
        nvlstatus::StatusDef items[] = {
            {m_portItemId, c_portMetadataId, c_portControlId, nvlstatus::Other,
             nvlstatus::posHandlerSubItem, root},
            {m_clientsItemId, c_clientsMetadataId, 0, nvlstatus::Other,
             nvlstatus::posHandlerSubItem, root},
            {m_tracingItemId, 0, c_tracingControlId, nvlstatus::ControlOnly,
             nvlstatus::posHandlerSubItem, root},
        };
        nvlstatus::CStatusModelBuilder builder(manager);
        nvlstatus::CStatusDataItem* page = m_primaryStatusPageId == c_noItem
                                               ? nullptr
                                               : root->GetSubItem(m_primaryStatusPageId);
        if (page != nullptr) {
            builder.AddStatusGroup(root, page, items, std::size(items), false, true, true);
        } else {
            builder.AddStatusDataItems(items, std::size(items), true, true);
        }
    } catch (const std::exception& error) {
        btl::LogErr("Unable to create the connection status items - %s", error.what());
        m_portItemId = m_clientsItemId = m_tracingItemId = c_noItem;
    }
}

void CTcpInFrame::OnUpdateConnectedClientCount(uint64_t count) {
    m_connectedClients = count;
    if (m_clientsItemId == c_noItem) return;
    GetHandlerStatusManager().EditItem(m_clientsItemId, static_cast<std::uint16_t>(count));
}

void CTcpInFrame::OnUpdateTCPPort() {
    if (m_portItemId == c_noItem || !m_engine) return;
    GetHandlerStatusManager().EditItem(m_portItemId, m_engine->GetPort());
}

void CTcpInFrame::UpdateTracingItem() {
    if (m_tracingItemId == c_noItem) return;
    // The real state: tracing stays off when no trace port was free.
    if (nvlstatus::CStatusDataItem* item =
            GetHandlerStatusManager().GetStatusDataItem(m_tracingItemId)) {
        item->SetData(IsTracing(), true, false);
    }
}

void CTcpInFrame::OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                                       const nvldata::CRecordSet&, const nvldata::CRecord&) {
    item.SetControlId(c_recordControlId);
}

void CTcpInFrame::OnCommand(std::uint64_t command, std::uint64_t option,
                            const nvlstatus::ControlParams&, const HierarchyItemID&,
                            nvldata::CRecordSet*, nvldata::CRecord* record) {
    switch (command) {
        case c_portControlId:
            if (option == cmd_ResetConnections) {
                btl::LogInfo("Received request from user to reset connection.");
                if (m_engine) {
                    m_engine->Stop();
                    m_engine->Start();
                }
            }
            break;
        case c_tracingControlId:
            if (option == cmd_EnableTracing) {
                btl::LogInfo("Received request from user to enable tracing");
                EnableTracing();
                UpdateTracingItem();
            } else if (option == cmd_DisableTracing) {
                btl::LogInfo("Received request from user to disable tracing");
                DisableTracing();
                UpdateTracingItem();
            }
            break;
        case c_recordControlId:
            DoRecordOperation(option, record);
            break;
        default:
            btl::LogErr("Unable to perform user control request %d", static_cast<int>(command));
            break;
    }
}

void CTcpInFrame::DoRecordOperation(std::uint64_t command, nvldata::CRecord* record) {
    if (record == nullptr) {
        btl::LogErr("Unable to perform control request %d. - missing record",
                    static_cast<int>(command));
        return;
    }
    if (command != cmd_ClearRecord) {
        btl::LogErr("Unable to perform user control request %d.", static_cast<int>(command));
        return;
    }
    ClearRecord(*record);
}

}  // namespace tcpi
