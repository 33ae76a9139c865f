// The handler base's side of the Kernel data link: announcing this handler to its peers with
// an image of what each maps, pushing the notifier's per-handler transactions, refreshing whole
// record sets, and applying what peers send.

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/DataModel.h>

#include <set>

#include "DataEnumToXact.h"
#include "HandlerBaseImpl.h"
#include "HandlerEP.h"
#include "OvrelSupport.h"

namespace nvlhand::impl {

namespace {

bool IsTrue(const auto& properties, std::uint32_t id) {
    return !properties.IsPropertyNull(id) && properties.GetPropertyBool(id);
}

}  // namespace

void CHandlerBaseImpl::ConnectHandlerData(unsigned int retryPeriodMs) {
    const std::string text = nvlconst::GetKernelHandlerDataAddress(m_id);
    btl::BTLIpcAddress address;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(text, address, false)) {
        btl::LogFatal("Kernel-Handler address [%s] is invalid", text.c_str());
        return;
    }
    m_handlerConnector = std::make_unique<TClientConnector<CHandlerEP>>(
        "Kernel-Handler", &m_evtMgr, address, this, nullptr, retryPeriodMs);
}

bool CHandlerBaseImpl::IsHandlerReady(std::int32_t handlerId) const {
    const auto found = m_handlerReady.find(handlerId);
    return found != m_handlerReady.end() && found->second;
}

void CHandlerBaseImpl::AnnounceHandler(std::int32_t handlerId, bool up,
                                       nvldata::CHandlerDataCodec& codec) {
    if (!m_notifier) return;
    m_handlerReady[handlerId] = up;
    m_pendingAnnouncements.erase(handlerId);
    if (!up) return;
    if (m_ovrel) m_ovrel->OnHandlerAnnounced(handlerId);
    try {
        const bool queued = m_fullTickTracker && !m_fullTickTracker->IsSendingQueueEmpty();
        if (!SendImage(handlerId, codec)) {
            m_pendingAnnouncements.insert(handlerId);
            return;
        }
        // Full-tick updates that waited for an interested handler's image go now.
        if (queued) HandlerOnWriteMsg(codec);
    } catch (const std::exception& error) {
        btl::LogErr("Failed to send initial image to interested handler [%d] - %s", handlerId,
                    error.what());
    }
}

bool CHandlerBaseImpl::SendImage(std::int32_t handlerId, nvldata::CHandlerDataCodec& codec) {
    m_xact.Reset();
    // A failed build of the interest cache would otherwise send an empty image, and the peer
    // would see nothing of this handler until it linked again: build once more, and when that
    // fails too, keep the announcement for the timer.
    bool known = false;
    const bool interested = m_notifier->IsInterestedForImage(handlerId, known);
    if (!known) {
        btl::LogWarn(
            "Initial image for handler ID [%d] deferred - interested handlers are not known yet",
            handlerId);
        return false;
    }
    if (interested) {
        nvldata::CHandler* handler = GetDataHandler();
        std::set<const nvldata::CRecord*> excluded;
        if (handler != nullptr &&
            IsTrue(handler->Properties(), nvldata::CHandler::prop_DelayedPageImages)) {
            for (const nvldata::CRecordSet& recordSet : handler->RecordSets()) {
                if (!IsTrue(recordSet.Properties(), nvldata::CRecordSet::prop_PageBased)) continue;
                for (const nvldata::CRecord& record : recordSet.Records()) {
                    const auto& props = record.Properties();
                    if (!props.IsPropertyNull(nvldata::CRecord::prop_Reserved4) &&
                        !props.GetPropertyBool(nvldata::CRecord::prop_Reserved4))
                        excluded.insert(&record);
                }
            }
        }
        nvldata::CDataEnumToXact image(m_xact, true, true, 0, &excluded);
        nvldata::CDataEnumParams params(image);
        params.SetType(nvldata::CDataEnumParams::enum_InterestedHandler);
        params.SetRTGID(handlerId);
        params.SetHandler(m_name);
        m_data.Enumerate(params);
        image.Close();
    }
    const std::int32_t to[] = {handlerId};
    codec.Send({to, 1}, nvldata::CDataXactInfo::type_DataImage, m_xact, 0);
    m_xact.Reset();
    return true;
}

void CHandlerBaseImpl::RetryPendingAnnouncements() {
    if (m_pendingAnnouncements.empty() || !m_handlerConnector || !m_handlerConnector->IsConnected())
        return;
    const std::set<std::int32_t> pending = m_pendingAnnouncements;
    for (const std::int32_t id : pending) {
        try {
            m_handlerConnector->Endpoint()->Announce(id);
        } catch (const std::exception& error) {
            btl::LogErr("Failed to send initial image to interested handler [%d] - %s", id,
                        error.what());
        }
    }
}

void CHandlerBaseImpl::SendHandlerXact_(std::int32_t handlerId,
                                        nvldata::CDataXactInfo::EXactType type,
                                        const nvldata::CDataXact& xact) {
    if (!m_handlerConnector) return;
    try {
        PushHandlerXact_(handlerId, type, xact);
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to send handler transaction to handler [%d] - %s", handlerId,
                     error.what());
    }
}

void CHandlerBaseImpl::PushHandlerXact_(std::int32_t handlerId,
                                        nvldata::CDataXactInfo::EXactType type,
                                        const nvldata::CDataXact& xact) {
    if (!m_handlerConnector)
        throw CClientConnectorDisconnectedException("Endpoint [Kernel-Handler] not available");
    const std::int32_t to[] = {handlerId};
    m_handlerConnector->Endpoint()->PushXactSuppressingPull({to, 1}, type, xact);
}

void CHandlerBaseImpl::TryHandlerPull_() {
    if (m_handlerConnector && m_handlerConnector->IsConnected())
        m_handlerConnector->Endpoint()->TryPull();
}

void CHandlerBaseImpl::OnXactEnded(const nvldata::CData&) {
    if ((m_updateTracker && !m_updateTracker->IsEmpty()) ||
        (m_fullTickTracker && !m_fullTickTracker->IsSendingQueueEmpty()))
        TryHandlerPull_();
}

bool CHandlerBaseImpl::GetFullTickQueueStatus() {
    if (!m_fullTickManager->IsEnabled() || !m_fullTickTracker) return true;
    return m_fullTickTracker->IsSendingQueueFull();
}

void CHandlerBaseImpl::ApplyData(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                                 const nvldata::CDataXact& xact, std::uint32_t startTime) {
    if (!m_mappingEngine) return;
    try {
        nvldata::CScopedDataXact scope(m_data, type, false, nullptr, startTime);
        m_mappingEngine->ApplyXact(handlerId, type, xact);
        scope.End();
    } catch (const std::exception& error) {
        btl::LogErr("Failed to apply Data transaction (%s) received from source [%d] - %s",
                    nvldata::GetXactTypeName(type), handlerId, error.what());
    }
}

bool CHandlerBaseImpl::CreateRecordSetRefreshXact(const std::string& recordSetName,
                                                  std::int32_t handlerId,
                                                  nvldata::CDataXact& xact) {
    nvldata::CHandler* handler = GetDataHandler();
    if (handler == nullptr) return false;
    nvldata::CDataEnumToXact builder(xact, false, true, 0);
    builder.BeginRecordSetAdd(*handler, handler->RecordSets().GetByName(recordSetName));
    const std::uint64_t before = xact.GetOpsCount();
    builder.SetAddMode(true);
    nvldata::CDataEnumParams params(builder);
    params.SetType(nvldata::CDataEnumParams::enum_InterestedHandler);
    params.SetRTGID(handlerId);
    params.SetHandler(m_name);
    params.SetRecordSet(recordSetName);
    m_data.Enumerate(params);
    if (xact.GetOpsCount() == before) return false;
    builder.Close();
    return true;
}

void CHandlerBaseImpl::ProcessRefreshes(const nvlcfg::CImageNotificationList* notifications) {
    if (notifications != nullptr) {
        try {
            for (const nvlcfg::CImageNotification& notification : *notifications) {
                const char* name = notification.GetName().c_str();
                const std::int32_t id = notification.GetId();
                m_xact.Reset();
                bool filled = false;
                try {
                    filled = CreateRecordSetRefreshXact(notification.GetName(), id, m_xact);
                } catch (const std::exception& error) {
                    btl::LogWarn(
                        "Failed to create transaction to send refresh of record set [%s] to "
                        "handler ID [%d] - %s",
                        name, id, error.what());
                }
                if (!filled) {
                    btl::LogProto(
                        "Not sending refresh of record set [%s] to handler ID [%d] as requested "
                        "by Config Server - CreateRecordSetRefreshXact() returned empty "
                        "transaction",
                        name, id);
                    continue;
                }
                btl::LogProto(
                    "Sending refresh of record set [%s] to handler ID [%d] as requested by "
                    "Config Server",
                    name, id);
                PushHandlerXact_(id, nvldata::CDataXactInfo::type_ConfigChange, m_xact);
                btl::LogMsg("Sent refresh of record set [%s] to handler ID [%d]", name, id);
            }
        } catch (const CClientConnectorDisconnectedException&) {
        } catch (const std::exception& error) {
            btl::LogErr(
                "Failed to notify output handlers of changed record sets provided by "
                "Configuration Server - %s",
                error.what());
        }
    }
    m_xact.Reset();
    if (!m_notifier) return;
    try {
        nvldata::CHandler* handler = GetDataHandler();
        for (const std::string& name : m_notifier->GetAddedRecordSets()) {
            nvldata::CRecordSet* recordSet =
                handler != nullptr ? handler->RecordSets().FindByName(name) : nullptr;
            if (recordSet == nullptr) {
                btl::LogMsg(
                    "Unable to send image of record set [%s] to interested handlers - record set "
                    "does not exist",
                    name.c_str());
                continue;
            }
            const std::set<std::int32_t> ids = recordSet->GetIntHands();
            for (const std::int32_t id : ids) {
                m_xact.Reset();
                bool filled = false;
                try {
                    filled = CreateRecordSetRefreshXact(name, id, m_xact);
                } catch (const std::exception& error) {
                    btl::LogWarn(
                        "Failed to create transaction to send image of record set [%s] to "
                        "handler ID [%d] - %s",
                        name.c_str(), id, error.what());
                }
                if (!filled) {
                    btl::LogProto(
                        "Not sending record set refresh for [%s] to handler ID [%d] (requested by "
                        "handler notifier) - CreateRecordSetRefreshXact() returned empty "
                        "transaction",
                        name.c_str(), id);
                    continue;
                }
                btl::LogProto(
                    "Sending record set refresh for [%s] to handler ID [%d] (requested by "
                    "handler notifier)",
                    name.c_str(), id);
                PushHandlerXact_(id, nvldata::CDataXactInfo::type_ConfigChange, m_xact);
                btl::LogMsg("Sent image of record set [%s] to handler ID [%d]", name.c_str(), id);
            }
        }
    } catch (const CClientConnectorDisconnectedException&) {
    } catch (const std::exception& error) {
        btl::LogErr(
            "Failed to notify output handlers of added record sets determined by Handler "
            "Notifier - %s",
            error.what());
    }
    m_xact.Reset();
}

}  // namespace nvlhand::impl
