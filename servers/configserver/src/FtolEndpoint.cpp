#include "FtolEndpoint.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>

#include "ConfigService.h"
#include "FtolConnections.h"
#include "ServerState.h"

namespace {

constexpr int64_t c_firstHousekeepingDue = -50000000;  // 5 s, relative, in 100 ns units
constexpr int32_t c_housekeepingPeriodMs = 1000;

}  // namespace

CConfigServerFtolCodecEndPoint::~CConfigServerFtolCodecEndPoint() {
    if (codec_) CServerState::Instance().ClearConnectorCodec(codec_.get());
}

void CConfigServerFtolCodecEndPoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
    owner_ = owner;
    if (codec_) CServerState::Instance().ClearConnectorCodec(codec_.get());
    codec_ = std::make_unique<nvlcfg::CConfigServerFtolCodec>(io, this);
    CServerState::Instance().SetConnectorCodec(codec_.get());
    OnInit();
}

nvlcfg::CConfigServerFtolCodec& CConfigServerFtolCodecEndPoint::Codec() {
    if (!codec_) throw CClientConnectorDisconnectedException("Codec not available");
    return *codec_;
}

// Each operation does nothing once the endpoint has lost its codec.
#define WITH_CODEC(call)                                     \
    try {                                                    \
        nvlcfg::CConfigServerFtolCodec& codec = Codec();     \
        CConfigServerFtolSinkImpl(&codec).call;              \
    } catch (const CClientConnectorDisconnectedException&) { \
    }

void CConfigServerFtolCodecEndPoint::OnRequestActiveConfig() {
    WITH_CODEC(OnRequestActiveConfig())
}
void CConfigServerFtolCodecEndPoint::OnActiveConfiguration(
    int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact, const std::string& text) {
    WITH_CODEC(OnActiveConfiguration(requestId, xact, text))
}
void CConfigServerFtolCodecEndPoint::OnAckActiveConfiguration(int32_t requestId) {
    WITH_CODEC(OnAckActiveConfiguration(requestId))
}
void CConfigServerFtolCodecEndPoint::OnNakActiveConfiguration(int32_t requestId,
                                                              const std::string& reason) {
    WITH_CODEC(OnNakActiveConfiguration(requestId, reason))
}
void CConfigServerFtolCodecEndPoint::OnScheduledConfiguration(
    int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact, int64_t applyTime,
    const std::string& text, bool noScheduled) {
    WITH_CODEC(OnScheduledConfiguration(requestId, xact, applyTime, text, noScheduled))
}
void CConfigServerFtolCodecEndPoint::OnFtolRequestServerInfo(const std::string& identity) {
    WITH_CODEC(OnFtolRequestServerInfo(identity))
}
void CConfigServerFtolCodecEndPoint::OnFtolServerInfo(const std::string& identity) {
    WITH_CODEC(OnFtolServerInfo(identity))
}
void CConfigServerFtolCodecEndPoint::OnFtolAckServerInfo() {
    WITH_CODEC(OnFtolAckServerInfo())
}

#undef WITH_CODEC

void CConfigServerFtolCodecEndPoint::OnClosed() {
    // The codec itself stays until the connector replaces the endpoint: this call comes from
    // inside its own close handling.
    if (codec_) CServerState::Instance().ClearConnectorCodec(codec_.get());
    if (owner_ != nullptr) owner_->OnEndpointClosed();
}

void CConfigServerFtolCodecEndPoint::OnTimer() {
    try {
        Codec().SendPing();
    } catch (const CClientConnectorDisconnectedException&) {
    }
}

void CConfigServerFtolCodecEndPoint::OnInit() {
    try {
        CConfigServerFtolSinkImpl::AnnounceConnection(Codec());
    } catch (const CClientConnectorDisconnectedException&) {
    }
}

CConfigServerFtolConnector::CConfigServerFtolConnector(btl::BTLEventManager& eventManager,
                                                       const std::string& address)
    : eventManager_(eventManager) {
    connector_ = std::make_unique<TClientConnector<CConfigServerFtolCodecEndPoint>>(
        "ConfigServerFtolCodecEndPoint", &eventManager_, btl::BTLIpcAddress(address),
        CConfigServerFtolCodecEndPoint::InitParams{}, nullptr, c_reconnectMs);
    timer_.Set(c_firstHousekeepingDue, c_housekeepingPeriodMs, false);
    eventManager_.RegisterObject(&timer_, this);
}

CConfigServerFtolConnector::~CConfigServerFtolConnector() {
    eventManager_.UnregisterObject(&timer_);
    connector_.reset();
}

bool CConfigServerFtolConnector::OnObjectSignalled(const btl::IBTLKernelObject*) {
    try {
        connector_->Connect(false);
        return true;
    } catch (const std::exception& e) {
        btl::LogErr(
            "Exception caught in CConfigServer::CHousekeepingTimerSink::OnObjectSignalledEx: [%s]",
            e.what());
    } catch (...) {
        btl::LogErr(
            "Unhandled exception caught in "
            "CConfigService::CHousekeepingTimerSink::OnObjectSignalledEx().");
    }
    // A partner link that cannot be kept up is a broken process: stop in order.
    CServerState::Instance().GetService()->RequestServiceStop();
    return false;
}
