#include <PlexaroCore/OvrelCodec.h>

#include <PlexaroConst/NvlConst.h>

#include <Brantel/BTLLogging.h>

namespace ovrel {

COvrelCodecBase::COvrelCodecBase(btl::IBTLIpcIO* io, btl::BTLIpcMsgWriteMode mode,
                                 IOvrelCodecBaseSink* sink)
    : m_sink(sink),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, mode, this, c_queueFigure)) {}

COvrelCodecBase::~COvrelCodecBase() = default;

void COvrelCodecBase::Write(msgs::CBaseMsg& message, std::int32_t dest) {
    message.SetDestination(dest);
    m_driver->WriteMsg(message);
}

void COvrelCodecBase::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                         std::uint32_t) {
    if (msgId == msgs::id_IncorrectVer) {
        msgs::COvrelIncorrectVer message;
        driver->ReadMsg(&message);
        btl::LogErr(
            "Received notification of incorrect ovrel message id/version from peer [id: %x], "
            "remote version [%d], local version [%d]",
            static_cast<unsigned>(message.GetSender()), message.GetVersion(),
            c_ovrelProtocolVersion);
        return;
    }
    msgs::CRoutingInfoReaderMsg sender;
    driver->ReadMsg(&sender);
    if (msgId == msgs::id_PeerDisconnected) {
        m_sink->OnPeerDisconnected(sender.GetSender());
        return;
    }
    // An ID this side does not receive: tell the sender our version; the link stays open.
    if (btl::IsProtoLoggingEnabled() && nvlconst::IsCoreStatusProtoLog())
        btl::LogProto("SEND  IncorrectVersionMsg( dest: %d, version: %d )", sender.GetSender(),
                      c_ovrelProtocolVersion);
    msgs::COvrelIncorrectVer answer(c_ovrelProtocolVersion);
    Write(answer, sender.GetSender());
}

void COvrelCodecBase::OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx*) {
    m_sink->OnReadyToWrite();
}

void COvrelCodecBase::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_sink->OnClosed();
}

COvrelResponderCodec::COvrelResponderCodec(btl::IBTLIpcIO* io, IOvrelResponseSink* sink)
    : COvrelCodecBase(io, btl::eWritePull, sink), m_sink(sink) {}

void COvrelResponderCodec::SendConnect(std::int32_t dest, bool reply) {
    msgs::COvrelConnectMsg message(reply);
    Write(message, dest);
}

void COvrelResponderCodec::SendContributionState(std::int32_t dest, EOutputHandlerState state) {
    msgs::COvrelContributionState message(state);
    Write(message, dest);
}

void COvrelResponderCodec::SendACK(std::int32_t dest, const std::string& record,
                                   std::int32_t sequence, int value, bool flag) {
    msgs::CACKMsg message(record, sequence, value, flag);
    Write(message, dest);
}

void COvrelResponderCodec::SendThrottle(std::int32_t dest, const std::string& record,
                                        std::int32_t sequence, int v1, int v2, int v3, int v4,
                                        int v5) {
    const std::int32_t values[5] = {v1, v2, v3, v4, v5};
    msgs::CThrottleMsg message(record, sequence, values);
    Write(message, dest);
}

void COvrelResponderCodec::SendNAK(std::int32_t dest, const std::string& record,
                                   std::int32_t sequence, int code) {
    msgs::CNAKMsg message(record, sequence, code);
    Write(message, dest);
}

void COvrelResponderCodec::SendStatusData(std::int32_t dest, const COvrelStatusData& data,
                                          bool flag) {
    msgs::COvrelInputStatus message(data, flag);
    Write(message, dest);
}

void COvrelResponderCodec::SendStatusPage(std::int32_t dest, const COvrelStatusPage& page) {
    msgs::COvrelOutputStatus message(page);
    Write(message, dest);
}

void COvrelResponderCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                              std::uint32_t bodyLength) {
    switch (msgId) {
        case msgs::id_Connect: {
            msgs::COvrelConnectMsg message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelConnect(message.GetSender(), message.GetReply());
            return;
        }
        case msgs::id_ACK: {
            msgs::CACKMsg message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelACK(message.GetSender(), message.GetRecord(), message.GetSequence(),
                               message.GetValue(), message.GetFlag());
            return;
        }
        case msgs::id_Throttle: {
            msgs::CThrottleMsg message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelThrottle(message.GetSender(), message.GetRecord(), message.GetSequence(),
                                    message.GetValue(0), message.GetValue(1), message.GetValue(2),
                                    message.GetValue(3), message.GetValue(4));
            return;
        }
        case msgs::id_NAK: {
            msgs::CNAKMsg message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelNAK(message.GetSender(), message.GetRecord(), message.GetSequence(),
                               message.GetCode());
            return;
        }
        case msgs::id_ContributionState: {
            msgs::COvrelContributionState message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelContributionState(message.GetSender(), message.GetState());
            return;
        }
        case msgs::id_InputStatus: {
            msgs::COvrelInputStatus message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelInputStatus(message.GetSender(), message.GetData(), message.GetFlag());
            return;
        }
        case msgs::id_OutputStatus: {
            msgs::COvrelOutputStatus message;
            driver->ReadMsg(&message);
            m_sink->OnOvrelOutputStatus(message.GetSender(), message.GetPage());
            return;
        }
        default:
            COvrelCodecBase::OnIpcDriverReadMsg(driver, msgId, bodyLength);
    }
}

}  // namespace ovrel
