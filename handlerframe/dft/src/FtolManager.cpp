#include "HandlerFrame/FtolManager.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <HandlerFrame/FtolHost.h>
#include <PlexaroCore/DataModel.h>

namespace ovrel {

namespace {

constexpr std::size_t c_nFtolPipeIndex = 1;

bool IsSet(const nvldata::CRecordSet::PropertySet& properties, std::uint32_t id) {
    return !properties.IsPropertyNull(id) && properties.GetPropertyBool(id);
}

}  // namespace

CFtolManager::CFtolManager(INotificationManagerSink* sink, IFtolHost& host, CUpdateManager& updates,
                           bool trackSchemaAlways)
    : m_pSink(sink), m_host(host), m_updates(updates), m_data(host, *this, trackSchemaAlways) {
    btl::BTLIpcAddress address;
    bool listen = false;
    host.GetFtolPipeAddress(address, listen, c_nFtolPipeIndex);
    CFtolEndpointParams params;
    params.manager = this;
    params.listening = listen;
    if (listen) params.partnerAddresses = host.GetFtolPartnerAddresses();
    m_pConnection = std::make_unique<CFtolConnection>(
        listen ? CFtolConnection::eAcceptor : CFtolConnection::eConnector, c_szFtolConnectionName,
        &host.GetEvtMgr(), address, params);
}

CFtolManager::~CFtolManager() {
    m_pConnection.reset();
    m_data.StopTracking();
}

CFtolEndpoint* CFtolManager::Connected() {
    try {
        CFtolEndpoint* endpoint = m_pConnection->Endpoint();
        return endpoint != nullptr && endpoint->IsInitialised() ? endpoint : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CFtolManager::OnTimer() {
    try {
        m_pConnection->OnTimer();
    } catch (const std::exception& e) {
        btl::LogErr("Data ftol manager: %s", e.what());
    }
}

void CFtolManager::OnActivated() {
    btl::LogDbg("Data ftol manager notified of handler activation");
    SendInitialData();
}

void CFtolManager::SendInitialData() {
    if (!m_host.IsHandlerActivated()) return;
    CFtolEndpoint* endpoint = Connected();
    if (endpoint == nullptr) return;
    btl::LogDbg("Data ftol manager connected and handler is active - sending initial data");
    endpoint->SendImageClearRequest();
    SendAllUpdateTags(*endpoint);
    try {
        m_data.SendInitialImage();
    } catch (const std::exception& e) {
        btl::LogErr("Data ftol manager could not build the initial image: %s", e.what());
    }
    m_data.StartTracking();
}

void CFtolManager::SendAllUpdateTags(CFtolEndpoint& endpoint) {
    std::vector<std::pair<nvldata::CRecord*, const CRecordUpdates::Entry*>> all;
    if (nvldata::CHandler* handler = m_host.GetHandler()) {
        for (nvldata::CRecordSet& recordSet : handler->RecordSets())
            for (nvldata::CRecord& record : recordSet.Records())
                if (CRecordUpdates* updates = m_updates.GetRecordUpdates(record))
                    for (const CRecordUpdates::Entry& entry : updates->GetUpdates())
                        all.emplace_back(&record, &entry);
    }
    btl::LogDbg("Data ftol manager all knows tag data, size [%d]", static_cast<int>(all.size()));
    for (const auto& [record, entry] : all) {
        if (!entry->tag) continue;
        endpoint.SendUpdateTag(record->GetParent().GetName(), record->GetName(), entry->tag.get(),
                               entry->sequence);
    }
}

void CFtolManager::CacheUpdateTag(nvldata::CRecord& record, const TagDataPtr&,
                                  std::int32_t sequence) {
    if (!m_host.IsHandlerActivated()) return;
    btl::LogDbg(
        "Data ftol manager notified to send tag data for rec [%s] seq num [%d] - caching to "
        "send later",
        record.GetName().c_str(), sequence);
    m_sendLater.push_back({record.GetName(), sequence});
}

void CFtolManager::CancelUpdateTag(nvldata::CRecord& record, std::int32_t sequence) {
    if (!m_host.IsHandlerActivated()) return;
    btl::LogDbg(
        "Data ftol manager notified to cancel tag data for rec [%s] seq num [%d] - removing "
        "from send later cache",
        record.GetName().c_str(), sequence);
    for (auto it = m_sendLater.begin(); it != m_sendLater.end(); ++it) {
        if (it->record == record.GetName() && it->sequence == sequence) {
            m_sendLater.erase(it);
            return;
        }
    }
}

void CFtolManager::SendFeedbackACK(const std::string& name, std::int32_t sequence) {
    if (!m_host.IsHandlerActivated()) return;
    nvldata::CRecord* record = m_pSink->GetDataRecord(name);
    CFtolEndpoint* endpoint = Connected();
    if (record != nullptr && endpoint != nullptr)
        endpoint->SendFeedbackACK(record->GetParent().GetName(), name, sequence);
}

void CFtolManager::SendFeedbackThrottle(const std::string& name, std::int32_t sequence) {
    if (!m_host.IsHandlerActivated()) return;
    nvldata::CRecord* record = m_pSink->GetDataRecord(name);
    CFtolEndpoint* endpoint = Connected();
    if (record != nullptr && endpoint != nullptr)
        endpoint->SendFeedbackThrottle(record->GetParent().GetName(), name, sequence);
}

void CFtolManager::SendDataXact(std::int32_t type, nvldata::CDataXact& xact) {
    if (!m_host.IsHandlerActivated()) return;
    if (CFtolEndpoint* endpoint = Connected()) endpoint->SendData(type, xact, 0);
}

void CFtolManager::RequestImage(const std::string& recordSet, const std::string& record) {
    if (m_host.IsHandlerActivated()) return;
    if (CFtolEndpoint* endpoint = Connected()) endpoint->SendImageRequest(recordSet, record);
}

void CFtolManager::OnXactComplete() {
    if (!m_host.IsHandlerActivated()) return;
    if (!m_pendingImages.empty()) {
        auto pending = std::move(m_pendingImages);
        m_pendingImages.clear();
        for (const auto& [recordSet, record] : pending) {
            btl::LogMsg("Attempting to generate fault tolerant image for recordset[%s] record[%s]",
                        recordSet.c_str(), record.c_str());
            OnImageRequest(recordSet, record);
        }
    }
    if (CFtolEndpoint* endpoint = Connected()) endpoint->TryToWrite();
}

void CFtolManager::OnConnected(bool connected) {
    m_pendingImages.clear();
    if (!connected) return;
    btl::LogDbg("Data ftol manager connected");
    SendInitialData();
}

void CFtolManager::OnWriteReady() {
    if (!m_host.IsHandlerActivated()) return;
    CFtolEndpoint* endpoint = Connected();
    if (endpoint == nullptr) return;
    bool sent = false;
    while (!m_sendLater.empty() && !sent) {
        const CachedTag entry = m_sendLater.front();
        m_sendLater.pop_front();
        nvldata::CRecord* record = m_pSink->GetDataRecord(entry.record);
        if (record == nullptr) continue;
        ITagData* tag = m_updates.GetUpdateTag(*record, entry.sequence);
        if (tag == nullptr) continue;
        endpoint->SendUpdateTag(record->GetParent().GetName(), entry.record, tag, entry.sequence);
        sent = true;
    }
    if (sent) return;
    try {
        m_data.SendNextUpdate();
    } catch (const std::exception& e) {
        btl::LogErr("Data ftol manager could not send tracked changes: %s", e.what());
    }
}

void CFtolManager::CreateUpdateTag(TagDataPtr& tag) {
    if (m_pSink != nullptr) m_pSink->CreateFtolUpdateTag(tag);
}

nvldata::CRecord* CFtolManager::FindRecord(const std::string& recordSet,
                                           const std::string& record) {
    nvldata::CHandler* handler = m_host.GetHandler();
    if (handler == nullptr) return nullptr;
    nvldata::CRecordSet* set = handler->RecordSets().FindByName(recordSet);
    return set == nullptr ? nullptr : set->Records().FindByName(record);
}

void CFtolManager::OnUpdateTag(const std::string& recordSet, const std::string& name,
                               const TagDataPtr& tag, std::int32_t sequence) {
    if (m_host.IsHandlerActivated() || !tag) return;
    nvldata::CRecord* record = FindRecord(recordSet, name);
    if (record == nullptr) return;
    try {
        m_updates.AddUpdateWithSeqNo(*record, tag, sequence, false);
    } catch (const std::exception& e) {
        btl::LogErr("Data ftol manager could not store the tag of record [%s]: %s", name.c_str(),
                    e.what());
    }
}

void CFtolManager::OnCancel(const std::string& recordSet, const std::string& name,
                            std::int32_t sequence) {
    if (m_host.IsHandlerActivated()) return;
    if (nvldata::CRecord* record = FindRecord(recordSet, name))
        m_updates.CancelUpdate(*record, sequence);
}

void CFtolManager::DropSettled(const std::string& recordSet, const std::string& name,
                               std::int32_t sequence) {
    if (m_host.IsHandlerActivated()) return;
    nvldata::CRecord* record = FindRecord(recordSet, name);
    if (record == nullptr) return;
    if (CRecordUpdates* updates = m_updates.GetRecordUpdates(*record)) updates->DropUpTo(sequence);
}

void CFtolManager::OnFeedbackACK(const std::string& recordSet, const std::string& record,
                                 std::int32_t sequence) {
    DropSettled(recordSet, record, sequence);
}

void CFtolManager::OnFeedbackThrottle(const std::string& recordSet, const std::string& record,
                                      std::int32_t sequence) {
    DropSettled(recordSet, record, sequence);
}

void CFtolManager::OnFeedbackNAK(const std::string& recordSet, const std::string& record,
                                 std::int32_t sequence) {
    DropSettled(recordSet, record, sequence);
}

void CFtolManager::OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t) {
    if (m_host.IsHandlerActivated()) return;
    try {
        m_data.ApplyPartnerData(type, xact);
    } catch (const nvlcmn::CNotFoundException& e) {
        btl::LogErr("not found exception caught while update data model for active partner [%s]",
                    e.what());
    } catch (const std::exception& e) {
        btl::LogErr("Data ftol manager could not apply the partner's data: %s", e.what());
    }
}

void CFtolManager::OnImageRequest(const std::string& recordSet, const std::string& record) {
    if (!m_host.IsHandlerActivated()) return;
    try {
        m_data.SendImage(recordSet, record);
    } catch (const nvlcmn::CNotFoundException&) {
        btl::LogErr(
            "Record not found exception caught while servicing image request for recordset "
            "[%s] record[%s].  Request will be reattempted after next reconfiguration.",
            recordSet.c_str(), record.c_str());
        m_pendingImages.emplace_back(recordSet, record);
    } catch (const std::exception& e) {
        btl::LogErr(
            "Data ftol manager could not build the image of record set [%s] record [%s]: %s",
            recordSet.c_str(), record.c_str(), e.what());
    }
}

void CFtolManager::OnImageClearRequest() {
    btl::LogInfo("Data ftol manager Clearing record sets on backup");
    nvldata::CHandler* handler = m_host.GetHandler();
    if (handler == nullptr) return;
    try {
        nvldata::CScopedDataXact scope(m_host.GetDataModel(),
                                       nvldata::CDataXactInfo::type_DataResync);
        for (nvldata::CRecordSet& recordSet : handler->RecordSets()) {
            const auto& properties = recordSet.Properties();
            if (IsSet(properties, nvldata::CRecordSet::prop_DynamicPage) ||
                IsSet(properties, nvldata::CRecordSet::prop_DynamicRecords)) {
                while (!recordSet.Records().empty())
                    recordSet.Records().Remove(recordSet.Records().begin()->GetName());
            }
            if (IsSet(properties, nvldata::CRecordSet::prop_DynamicFields)) {
                while (recordSet.GetFieldDefCount() != 0 && recordSet.FieldDefs().GetCount() != 0)
                    recordSet.FieldDefs().Remove(recordSet.FieldDefs().begin()->GetName());
            }
        }
        scope.End();
    } catch (const std::exception& e) {
        btl::LogErr("Data ftol manager could not clear the backup's record sets: %s", e.what());
    }
    for (nvldata::CRecordSet& recordSet : handler->RecordSets())
        m_host.FlushPersistentData(recordSet);
}

}  // namespace ovrel
