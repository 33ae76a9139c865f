// The handler's side of the "Kernel-StatusTool" link: the data-model image for each accepted
// Status Tool client, the field updates of the records they watch (one record per write
// notice of the link), and the schema changes forwarded by the Status Tool notifier.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>
#include <HandlerFrame/DataXactBuilder.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>

#include "DataEnumToXact.h"
#include "HandlerBaseImpl.h"
#include "StatusToolEP.h"

namespace nvlhand::impl {

void CHandlerBaseImpl::ConnectStatusTool(unsigned int retryPeriodMs) {
    const std::string text = nvlconst::GetKernelHandlerStatusAddress(m_id);
    btl::BTLIpcAddress address;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(text, address, false)) {
        btl::LogFatal("Kernel-StatusTool address [%s] is invalid", text.c_str());
        return;
    }
    m_statusToolConnector = std::make_unique<TClientConnector<CStatusToolEP>>(
        "Kernel-StatusTool", &m_evtMgr, address, this, nullptr, retryPeriodMs);
}

void CHandlerBaseImpl::CreateStatusToolTrackers(nvldata::CHandler& handler) {
    if (!m_statusToolSubMgr) {
        m_statusToolSubMgr = std::make_unique<CStatusToolSubMgr>(m_data);
        m_statusToolFilter = std::make_unique<CStatusToolDataUpdateFilter>(*m_statusToolSubMgr);
    }
    m_statusToolTrackers.clear();
    for (std::int32_t layer = 0; layer < handler.GetLayerCount(); ++layer) {
        m_statusToolTrackers.push_back(std::make_unique<nvldata::utils::CUpdateTracker>(
            handler, static_cast<std::uint64_t>(layer), nullptr, true, m_statusToolFilter.get()));
    }
}

void CHandlerBaseImpl::DestroyStatusTool() {
    m_statusToolNotifier.reset();
    m_statusToolTrackers.clear();
    m_statusToolFilter.reset();
    m_statusToolSubMgr.reset();
}

void CHandlerBaseImpl::ResetStatusToolClients() {
    if (m_statusToolNotifier) m_statusToolNotifier->RemoveAllClients();
    if (!m_statusToolSubMgr) return;
    for (std::int32_t client : m_statusToolSubMgr->GetClients())
        m_statusToolSubMgr->UnsubscribeAll(client);
}

void CHandlerBaseImpl::AnnounceStatusTool(std::int32_t client, bool add, const std::string& user,
                                          nvldata::CStatusProviderDataCodec& codec) {
    if (!add) {
        if (m_statusToolSubMgr) m_statusToolSubMgr->UnsubscribeAll(client);
        if (m_statusToolNotifier) m_statusToolNotifier->RemoveClient(client);
        return;
    }
    try {
        const std::uint32_t start = btl::GetTickCount();
        m_xact.Reset();
        nvldata::CDataEnumToXact image(m_xact, true, true, -1);
        nvldata::CDataEnumParams params(image);
        params.SetType(nvldata::CDataEnumParams::enum_Partitions);
        m_data.Enumerate(params);
        image.Close();
        btl::LogInfo(
            "Built status tool data model initial image transaction in %d ms (%d "
            "operations)",
            static_cast<int>(btl::GetTickCount() - start), static_cast<int>(m_xact.GetOpsCount()));
        const std::int32_t to[] = {client};
        codec.Send({to, 1}, true, m_xact);
        m_xact.Reset();
        btl::LogInfo("Written status tool data model initial image transaction in %d ms",
                     static_cast<int>(btl::GetTickCount() - start));
        if (m_statusToolNotifier) m_statusToolNotifier->AddClient(client);
    } catch (const std::exception& error) {
        m_xact.Reset();
        btl::LogErr("Failed to send initial image to status tool [%d], user [%s] - %s",
                    static_cast<int>(client), user.c_str(), error.what());
    }
}

bool CHandlerBaseImpl::HasPendingStatusToolUpdates() const {
    for (const auto& tracker : m_statusToolTrackers) {
        if (!tracker->IsEmpty()) return true;
    }
    return false;
}

void CHandlerBaseImpl::TryStatusToolPull() {
    if (!m_statusToolConnector || !m_statusToolConnector->IsConnected()) return;
    if (!HasPendingStatusToolUpdates()) return;
    try {
        m_statusToolConnector->Endpoint()->TryPull();
    } catch (const std::exception&) {
        // The link went down meanwhile; the updates wait in the trackers.
    }
}

void CHandlerBaseImpl::StatusToolOnWriteMsg(nvldata::CStatusProviderDataCodec& codec) {
    for (;;) {
        m_xact.Reset();
        if (m_statusToolTrackers.empty()) return;
        nvldata::CRecord* record = nullptr;
        std::size_t first = 0;
        for (; first < m_statusToolTrackers.size(); ++first) {
            if (!m_statusToolTrackers[first]->IsEmpty()) {
                record = m_statusToolTrackers[first]->GetFirst();
                break;
            }
        }
        if (record == nullptr) return;
        nvldata::CRecordSet& recordSet = record->GetParent();
        nvldata::CHandler& handler = recordSet.GetParent();
        try {
            m_xact.BeginEdit(nvldata::CDataXact::ent_Handler, handler.GetName());
            m_xact.BeginEdit(
                nvldata::CDataXact::ent_RecordSet,
                recordSet.Properties().GetPropertyLong(nvldata::CRecordSet::prop_RecordSetId));
            m_xact.BeginEdit(nvldata::CDataXact::ent_Record, record->GetName());
            for (std::size_t layer = first; layer < m_statusToolTrackers.size(); ++layer) {
                nvldata::utils::CUpdateTracker& tracker = *m_statusToolTrackers[layer];
                if (!tracker.IsRecordDirty(record)) continue;
                CDataXactBuilderStatusTool builder(m_xact, layer);
                tracker.EnumerateRecordFields(record, builder);
            }
            m_xact.EndEdit(nvldata::CDataXact::ent_Record);
            m_xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
            m_xact.EndEdit(nvldata::CDataXact::ent_Handler);
        } catch (const std::exception& error) {
            btl::LogErr("Failed to build status tool update of record [%s] - %s",
                        record->GetName().c_str(), error.what());
        }
        for (std::size_t layer = first; layer < m_statusToolTrackers.size(); ++layer) {
            if (m_statusToolTrackers[layer]->IsRecordDirty(record))
                m_statusToolTrackers[layer]->PopRecord(record);
        }
        const std::vector<std::int32_t> recipients = m_statusToolSubMgr->GetRecipients(*record);
        if (recipients.empty()) {
            btl::LogWarn(
                "RecordSet [%s] Record [%s] status tool update built with no "
                "destinations - discarding",
                recordSet.GetName().c_str(), record->GetName().c_str());
            continue;
        }
        codec.Send({recipients.data(), recipients.size()}, false, m_xact);
        m_xact.Reset();
        return;
    }
}

void CHandlerBaseImpl::SendStatusToolXact_(const std::vector<std::int32_t>& recipients,
                                           const nvldata::CDataXact& xact) {
    if (!m_statusToolConnector) return;
    try {
        m_statusToolConnector->Endpoint()->PushXact({recipients.data(), recipients.size()}, xact);
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to send status tool transaction - %s", error.what());
    }
}

}  // namespace nvlhand::impl
