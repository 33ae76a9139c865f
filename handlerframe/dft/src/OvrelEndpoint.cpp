#include "HandlerFrame/OvrelEndpoint.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/LogRepeatLimiter.h>

namespace nvlhand::impl {

namespace {

// One throttle per kind of rejected message, for the whole process.
enum ERejected { eContributionState, eACK, eThrottle, eNAK, eInputStatus, eOutputStatus, eKinds };

nvldata::CLogRepeatLimiter& Limiter(ERejected kind) {
    static nvldata::CLogRepeatLimiter limiters[eKinds] = {
        {"invalid contribution state sources", 50, 1200},
        {"ACKs from invalid sources", 50, 1200},
        {"throttle ACKs from invalid sources", 50, 1200},
        {"NAKs from invalid sources", 50, 1200},
        {"input status from invalid sources", 50, 1200},
        {"output status from invalid sources", 50, 1200},
    };
    return limiters[kind];
}

bool ShouldLog(ERejected kind) {
    return nvldata::ShouldLogThrottled(Limiter(kind));
}

}  // namespace

void COvrelEndpoint::OnPeerDisconnected(std::int32_t handlerId) {
    if (handlerId != m_nPeer || m_nPeer == c_nNoPeer) return;
    m_pHost->OnOvrelPeerDisconnect(handlerId);
    m_nPeer = c_nNoPeer;
}

void COvrelEndpoint::OnOvrelConnect(std::int32_t sender, bool reply) {
    if (m_nPeer != c_nNoPeer) return;
    m_nPeer = sender;
    if (!reply) m_pHost->OnAsyncFeedbackConnect(sender);
}

void COvrelEndpoint::OnOvrelContributionState(std::int32_t sender,
                                              ovrel::EOutputHandlerState state) {
    if (sender == m_nPeer && m_nPeer != c_nNoPeer) {
        m_pHost->OnOvrelContributionState(sender, state);
    } else if (ShouldLog(eContributionState)) {
        btl::LogErr("Received contribution state message from invalid source [%d]", sender);
    }
}

void COvrelEndpoint::OnOvrelACK(std::int32_t sender, const std::string& record,
                                std::int32_t sequence, int value, bool flag) {
    if (sender == m_nPeer && m_nPeer != c_nNoPeer) {
        m_pHost->OnOvrelACKMessage(sender, record, sequence, value, flag);
    } else if (ShouldLog(eACK)) {
        btl::LogErr("Received ACK message for record [%s] from invalid source [%d]", record.c_str(),
                    sender);
    }
}

void COvrelEndpoint::OnOvrelThrottle(std::int32_t sender, const std::string& record,
                                     std::int32_t sequence, int v1, int v2, int v3, int v4,
                                     int v5) {
    if (sender == m_nPeer && m_nPeer != c_nNoPeer) {
        m_pHost->OnOvrelThrottleMessage(sender, record, sequence, v1, v2, v3, v4, v5);
    } else if (ShouldLog(eThrottle)) {
        btl::LogErr("Received Throttle ACK message for record [%s] from invalid source [%d]",
                    record.c_str(), sender);
    }
}

void COvrelEndpoint::OnOvrelNAK(std::int32_t sender, const std::string& record,
                                std::int32_t sequence, int code) {
    if (sender == m_nPeer && m_nPeer != c_nNoPeer) {
        m_pHost->OnOvrelNAKMessage(sender, record, sequence, code);
    } else if (ShouldLog(eNAK)) {
        btl::LogErr("Received NAK message for record [%s] from invalid source [%d]", record.c_str(),
                    sender);
    }
}

void COvrelEndpoint::OnOvrelInputStatus(std::int32_t sender, const ovrel::COvrelStatusData& data,
                                        bool flag) {
    if (sender == m_nPeer && m_nPeer != c_nNoPeer) {
        m_pHost->OnOvrelInputStatusMessage(sender, data, flag);
    } else if (ShouldLog(eInputStatus)) {
        btl::LogErr("Received input status message for from invalid source [%d]", sender);
    }
}

void COvrelEndpoint::OnOvrelOutputStatus(std::int32_t sender, const ovrel::COvrelStatusPage& page) {
    if (sender == m_nPeer && m_nPeer != c_nNoPeer) {
        m_pHost->OnOvrelOutputStatusPage(sender, page);
    } else if (ShouldLog(eOutputStatus)) {
        btl::LogErr("Received output status page for from invalid source [%d]", sender);
    }
}

void COvrelEndpoint::SendConnect(std::int32_t dest, bool reply) {
    GetCodec().SendConnect(dest, reply);
}

void COvrelEndpoint::SendContributionState(ovrel::EOutputHandlerState state) {
    if (m_nPeer != c_nNoPeer) GetCodec().SendContributionState(m_nPeer, state);
}

void COvrelEndpoint::SendACK(const std::string& record, std::int32_t sequence, int value,
                             bool flag) {
    if (m_nPeer != c_nNoPeer) GetCodec().SendACK(m_nPeer, record, sequence, value, flag);
}

void COvrelEndpoint::SendNAK(const std::string& record, std::int32_t sequence, int code) {
    if (m_nPeer != c_nNoPeer) GetCodec().SendNAK(m_nPeer, record, sequence, code);
}

void COvrelEndpoint::SendThrottle(const std::string& record, std::int32_t sequence, int v1, int v2,
                                  int v3, int v4, int v5) {
    if (m_nPeer != c_nNoPeer)
        GetCodec().SendThrottle(m_nPeer, record, sequence, v1, v2, v3, v4, v5);
}

void COvrelEndpoint::SendStatusData(const ovrel::COvrelStatusData& data, bool flag) {
    if (m_nPeer != c_nNoPeer) GetCodec().SendStatusData(m_nPeer, data, flag);
}

void COvrelEndpoint::SendStatusPage(const ovrel::COvrelStatusPage& page) {
    if (m_nPeer != c_nNoPeer) GetCodec().SendStatusPage(m_nPeer, page);
}

}  // namespace nvlhand::impl
