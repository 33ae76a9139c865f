#include "OvrelSupport.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <HandlerFrame/FtolEndpoint.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>

#include <utility>

namespace nvlhand::impl {

namespace {

constexpr unsigned int c_nFeedbackRetry_ms = 10000;

}  // namespace

COvrelSupport::COvrelSupport(CHandlerBase& base, nvldata::CData& data, btl::BTLEventManager& events,
                             std::uint32_t mode, std::string partner)
    : m_base(base), m_data(data), m_events(events), m_nMode(mode), m_partner(std::move(partner)) {
    if (IsInput()) {
        m_pNotifications = std::make_unique<ovrel::CNotificationManager>(
            this, data, base.GetHandlerName(), CHandlerBase::GetInputLayer(), &m_table);
        m_table.Initialise(ovrel::CRecordStatusTable::eRoleInput);
    } else if (IsOutput()) {
        m_table.Initialise(ovrel::CRecordStatusTable::eRoleOutput);
    }
}

COvrelSupport::~COvrelSupport() {
    m_pFeedback.reset();
    m_pFeedbackLink.reset();
    m_pNotifications.reset();
}

bool COvrelSupport::IsInput() const {
    return (m_nMode & CHandlerBase::eModeInput) != 0;
}

bool COvrelSupport::IsOutput() const {
    return (m_nMode & CHandlerBase::eModeOutput) != 0;
}

void COvrelSupport::Connect(std::int32_t handlerId) {
    const std::string address = nvlconst::GetKernelHandlerFeedbackAddress(handlerId);
    btl::BTLIpcAddress parsed;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(address, parsed, false)) {
        btl::LogErr("Kernel-Ovrel address [%s] is invalid", address.c_str());
    } else {
        m_pFeedbackLink = std::make_unique<TClientConnector<COvrelEndpoint>>(
            "Kernel-Ovrel", &m_events, parsed, this, nullptr, c_nFeedbackRetry_ms);
    }
    if (m_pNotifications) m_pNotifications->Connect(*this, m_base.GetFtolMode());
}

void COvrelSupport::OnTick() {
    if (m_pFeedbackLink) m_pFeedbackLink->Connect(false);
    if (IsInput()) {
        m_table.Attach();
        OfferConnect();
    }
    if (m_pNotifications) m_pNotifications->OnTimer();
}

void COvrelSupport::OnActivated() {
    if (m_pNotifications) m_pNotifications->OnActivated();
}

void COvrelSupport::OnHandlerAnnounced(std::int32_t handlerId) {
    if (!IsInput()) return;
    m_table.Attach();
    m_announced.insert(handlerId);
    m_pOffered = nullptr;
    OfferConnect();
}

void COvrelSupport::OfferConnect() {
    COvrelEndpoint* endpoint = Feedback();
    if (endpoint == nullptr || endpoint == m_pOffered ||
        endpoint->GetPeer() != COvrelEndpoint::c_nNoPeer || m_announced.empty())
        return;
    m_pOffered = endpoint;
    for (std::int32_t handlerId : m_announced) {
        try {
            endpoint->SendConnect(handlerId, false);
        } catch (const std::exception& e) {
            btl::LogErr("Unable to send ovrel connect on feedback channel - %s", e.what());
        }
    }
}

void COvrelSupport::AsyncFeedbackConfigure(const std::vector<int>& severity, int defaultCode,
                                           int combinationStart, int ackCode) {
    if (!m_pFeedback && m_pFeedbackLink)
        m_pFeedback = std::make_unique<ovrel::CAsyncFeedbackImpl>(m_data, this);
    if (m_pFeedback) m_pFeedback->Configure(severity, defaultCode, combinationStart, ackCode);
}

COvrelEndpoint* COvrelSupport::Feedback() {
    if (!m_pFeedbackLink) return nullptr;
    try {
        return m_pFeedbackLink->Endpoint();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---- ovrel::IFtolHost

bool COvrelSupport::IsHandlerActivated() const {
    return m_base.IsHandlerActivated();
}

nvldata::CHandler* COvrelSupport::GetHandler() {
    return m_base.GetHandler();
}

bool COvrelSupport::GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& listen,
                                       std::size_t index) const {
    return m_base.GetFtolPipeAddress(address, listen, index);
}

std::vector<std::string> COvrelSupport::GetFtolPartnerAddresses() const {
    return ovrel::ResolvePartnerAddresses(m_partner);
}

void COvrelSupport::FlushPersistentData(const nvldata::CRecordSet& recordSet) {
    m_base.FlushPersistentData(recordSet);
}

std::int64_t COvrelSupport::GetRawDataLayer() const {
    const std::uint64_t raw = m_base.GetRawDataLayer();
    return raw == CHandlerBase::c_nNoRawDataLayer ? -1 : static_cast<std::int64_t>(raw);
}

// ---- ovrel::INotificationManagerSink

nvldata::CRecord* COvrelSupport::GetDataRecord(const std::string& record) {
    return m_base.GetDataRecord(record);
}

void COvrelSupport::OnOutputContributionState(ovrel::EOutputHandlerState state) {
    m_base.OnOutputContributionState(state);
}

void COvrelSupport::OnSendACK(nvldata::CRecord& record, ovrel::ITagData* tag, int value,
                              bool fromDestination) {
    m_base.OnSendACK(record, tag, value, fromDestination);
}

void COvrelSupport::OnSendThrottle(nvldata::CRecord& record, ovrel::ITagData* tag, int code, int t1,
                                   int t2, int t3, int t4) {
    m_base.OnSendThrottle(record, tag, code, t1, t2, t3, t4);
}

void COvrelSupport::OnSendNAK(nvldata::CRecord& record, ovrel::ITagData* tag, int code) {
    m_base.OnSendNAK(record, tag, code);
}

void COvrelSupport::OnDropRecord(nvldata::CRecord& record) {
    m_base.OnDropRecord(record);
}

void COvrelSupport::CreateFtolUpdateTag(ovrel::TagDataPtr& tag) {
    m_base.CreateFtolUpdateTag(tag);
}

// ---- IOvrelFeedbackHost

void COvrelSupport::OnAsyncFeedbackConnect(std::int32_t source) {
    if (!IsOutput()) return;
    COvrelEndpoint* endpoint = Feedback();
    if (endpoint == nullptr) return;
    try {
        endpoint->SendConnect(source, true);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to send ovrel connect on feedback channel - %s", e.what());
        return;
    }
    m_base.OnAsyncFeedbackState(true);
}

void COvrelSupport::OnOvrelPeerDisconnect(std::int32_t) {
    if (IsOutput()) m_base.OnAsyncFeedbackState(false);
    if (m_pNotifications) m_pNotifications->OnOvrelPeerDisconnect();
}

void COvrelSupport::OnOvrelContributionState(std::int32_t, ovrel::EOutputHandlerState state) {
    if (m_pNotifications) m_pNotifications->InformOutputContributionState(state);
}

void COvrelSupport::OnOvrelACKMessage(std::int32_t, const std::string& record,
                                      std::int32_t sequence, int value, bool flag) {
    if (m_pNotifications) m_pNotifications->OnOvrelACKMessage(record, sequence, value, flag);
}

void COvrelSupport::OnOvrelThrottleMessage(std::int32_t, const std::string& record,
                                           std::int32_t sequence, int v1, int v2, int v3, int v4,
                                           int v5) {
    if (m_pNotifications)
        m_pNotifications->OnOvrelThrottleMessage(record, sequence, v1, v2, v3, v4, v5);
}

void COvrelSupport::OnOvrelNAKMessage(std::int32_t, const std::string& record,
                                      std::int32_t sequence, int code) {
    if (m_pNotifications) m_pNotifications->OnOvrelNAKMessage(record, sequence, code);
}

void COvrelSupport::OnOvrelInputStatusMessage(std::int32_t, const ovrel::COvrelStatusData& data,
                                              bool flag) {
    m_base.OnOvrelInputStatusMessage(data, flag);
}

void COvrelSupport::OnOvrelOutputStatusPage(std::int32_t, const ovrel::COvrelStatusPage& page) {
    m_base.OnOvrelOutputStatusPage(page);
}

void COvrelSupport::SendInputStatusData(const ovrel::COvrelStatusData& status, bool flag) {
    if (IsOutput()) return;
    try {
        COvrelEndpoint* endpoint = m_pFeedbackLink ? m_pFeedbackLink->Endpoint() : nullptr;
        if (endpoint != nullptr) endpoint->SendStatusData(status, flag);
    } catch (const std::exception& e) {
        btl::LogErr("Error sending input status data to output handler [%s]", e.what());
    }
}

void COvrelSupport::SendStatusPage(const ovrel::COvrelStatusPage& page) {
    if (IsInput()) return;
    try {
        COvrelEndpoint* endpoint = m_pFeedbackLink ? m_pFeedbackLink->Endpoint() : nullptr;
        if (endpoint != nullptr) endpoint->SendStatusPage(page);
    } catch (const std::exception& e) {
        btl::LogErr("Error sending output status page to input handler [%s]", e.what());
    }
}

// ---- ovrel::IAsyncFeedbackSink

template <class Send>
void COvrelSupport::SendFeedback(const char* what, Send&& send) {
    try {
        COvrelEndpoint* endpoint = m_pFeedbackLink ? m_pFeedbackLink->Endpoint() : nullptr;
        if (endpoint != nullptr) send(*endpoint);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to send %s on feedback channel - %s", what, e.what());
    }
}

void COvrelSupport::OnSendACK(const std::string& record, std::int32_t sequence, int value,
                              bool fromDestination) {
    SendFeedback("ACK", [&](COvrelEndpoint& endpoint) {
        endpoint.SendACK(record, sequence, value, fromDestination);
    });
}

void COvrelSupport::OnSendNAK(const std::string& record, std::int32_t sequence, int code) {
    SendFeedback("NAK",
                 [&](COvrelEndpoint& endpoint) { endpoint.SendNAK(record, sequence, code); });
}

void COvrelSupport::OnSendThrottle(const std::string& record, std::int32_t sequence, int code,
                                   int t1, int t2, int t3, int t4) {
    SendFeedback("throttle ACK", [&](COvrelEndpoint& endpoint) {
        endpoint.SendThrottle(record, sequence, code, t1, t2, t3, t4);
    });
}

void COvrelSupport::OnContributionState(ovrel::EOutputHandlerState state) {
    SendFeedback("ovrel contribution state",
                 [&](COvrelEndpoint& endpoint) { endpoint.SendContributionState(state); });
}

}  // namespace nvlhand::impl
