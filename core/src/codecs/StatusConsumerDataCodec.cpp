#include <PlexaroCore/StatusDataCodecs.h>

#include <Brantel/BTLLogging.h>

#include "codecs/CodecTrace.h"

namespace nvldata {

using codecs::FlagText;

CStatusConsumerDataCodec::CStatusConsumerDataCodec(btl::IBTLIpcIO* io,
                                                   IStatusConsumerDataSink* sink)
    : CDataCodecBase(io, sink, btl::eWriteImmediate), m_sink(sink) {}

void CStatusConsumerDataCodec::StatusReady(std::int32_t dest, bool ready) {
    msgs::CStatusReadyMsg message(ready);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CStatusConsumerDataCodec::StatusReady( dest: %d )", dest);
    Write(message);
}

void CStatusConsumerDataCodec::Logon(std::int32_t dest, const std::string& user) {
    msgs::CStatusLogonMsg message(user);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CStatusConsumerDataCodec::Logon( dest: %u, user: [%s] )",
                      static_cast<unsigned>(dest), user.c_str());
    Write(message);
}

void CStatusConsumerDataCodec::SendChallengeResponse(std::int32_t dest,
                                                     std::int32_t challengeNumber,
                                                     const std::string& user,
                                                     const std::string& response) {
    msgs::CStatusChallengeResponseMsg message(challengeNumber, user, response);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusConsumerDataCodec::SendChallengeResponse( dest: %u, user: [%s] )",
            static_cast<unsigned>(dest), user.c_str());
    Write(message);
}

void CStatusConsumerDataCodec::SubscribeRecord(std::int32_t dest, const std::string& handler,
                                               const std::string& recordSet,
                                               const std::string& record, bool open) {
    msgs::CSubscribeRecordMsg message(handler, recordSet, record, open);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusConsumerDataCodec::SubscribeRecord( dest: %d, handler [%s], recset [%s], "
            "rec [%s], open: %s )",
            dest, handler.c_str(), recordSet.c_str(), record.c_str(), FlagText(open));
    Write(message);
}

void CStatusConsumerDataCodec::RecordSourceRequest(std::int32_t dest, const std::string& handler,
                                                   const std::string& recordSet,
                                                   const std::string& record) {
    msgs::CRecordSourceRequestMsg message(handler, recordSet, record);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusConsumerDataCodec::RecordSourceRequest( dest %d, handler [%s], recset "
            "[%s], rec [%s] )",
            dest, handler.c_str(), recordSet.c_str(), record.c_str());
    Write(message);
}

void CStatusConsumerDataCodec::RecordDestinationRequest(std::int32_t dest,
                                                        const std::string& handler,
                                                        const std::string& recordSet,
                                                        const std::string& record) {
    msgs::CRecordDestinationRequestMsg message(handler, recordSet, record);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusConsumerDataCodec::RecordDestinationRequest( dest %d, handler [%s], "
            "recset [%s], rec [%s] )",
            dest, handler.c_str(), recordSet.c_str(), record.c_str());
    Write(message);
}

bool CStatusConsumerDataCodec::ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) {
    switch (msgId) {
        case msgs::id_SPHandlerReady: {
            msgs::CSPHandlerReadyMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto("RECV  CStatusConsumerDataCodec::OnHandlerReady( sender: %d )",
                              message.GetSender());
            m_sink->OnHandlerReady(message.GetSender(), message.GetFlag());
            return true;
        }
        case msgs::id_SPSend: {
            m_readXact.Reset();
            msgs::CSPSendMsg message(m_readXact);
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusConsumerDataCodec::OnSend( sender: %d, image: %s, xact: %s )",
                    message.GetSender(), FlagText(message.GetImage()),
                    GetXactTraceText(m_readXact).c_str());
            m_sink->OnSend(message.GetSender(), message.GetImage(), m_readXact);
            return true;
        }
        case msgs::id_SubscriptionResponse: {
            msgs::CSubscriptionResponseMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusConsumerDataCodec::OnSubscriptionResponse( sender: %d, handler "
                    "[%s], recset [%s], rec [%s], open: %s, success: %s, message: [%s] )",
                    message.GetSender(), message.GetHandler().c_str(),
                    message.GetRecordSet().c_str(), message.GetRecord().c_str(),
                    FlagText(message.GetOpen()), FlagText(message.GetSuccess()),
                    message.GetMessage().c_str());
            m_sink->OnSubscriptionResponse(
                message.GetSender(), message.GetHandler(), message.GetRecordSet(),
                message.GetRecord(), message.GetOpen(), message.GetSuccess(), message.GetMessage());
            return true;
        }
        case msgs::id_SPLogonChallenge: {
            msgs::CSPLogonChallengeMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusConsumerDataCodec::OnLogonChallenge( sender: %d, user: [%s] )",
                    message.GetSender(), message.GetUser().c_str());
            m_sink->OnLogonChallenge(message.GetSender(), message.GetChallengeNumber(),
                                     message.GetUser(), message.GetSalt(), message.GetChallenge());
            return true;
        }
        case msgs::id_SPLogonFail: {
            msgs::CSPLogonFailMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto("RECV  CStatusConsumerDataCodec::OnLogonFail( sender: %d )",
                              message.GetSender());
            m_sink->OnLogonFail(message.GetSender());
            return true;
        }
        case msgs::id_RecordSourceResponse: {
            msgs::CRecordSourceResponseMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusConsumerDataCodec::OnRecordSourceResponse( sender: %d, handler "
                    "[%s], recset [%s], rec [%s], details: %s )",
                    message.GetSender(), message.GetHandler().c_str(),
                    message.GetRecordSet().c_str(), message.GetRecord().c_str(),
                    GetDetailsText(message.GetDetails()).c_str());
            m_sink->OnRecordSourceResponse(message.GetSender(), message.GetHandler(),
                                           message.GetRecordSet(), message.GetRecord(),
                                           message.GetDetails());
            return true;
        }
        case msgs::id_RecordDestinationResponse: {
            msgs::CRecordDestinationResponseMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusConsumerDataCodec::OnRecordDestinationResponse( sender: %d, "
                    "handler [%s], recset [%s], rec [%s], details: %s )",
                    message.GetSender(), message.GetHandler().c_str(),
                    message.GetRecordSet().c_str(), message.GetRecord().c_str(),
                    GetDetailsText(message.GetDetails()).c_str());
            m_sink->OnRecordDestinationResponse(message.GetSender(), message.GetHandler(),
                                                message.GetRecordSet(), message.GetRecord(),
                                                message.GetDetails());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace nvldata
