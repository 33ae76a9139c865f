#include <PlexaroCore/HandlerDataCodec.h>

#include <Brantel/BTLLogging.h>

#include "codecs/CodecTrace.h"

namespace nvldata {

using codecs::FlagText;

CHandlerDataCodec::CHandlerDataCodec(btl::IBTLIpcIO* io, IHandlerDataSink* sink)
    : CDataCodecBase(io, sink, btl::eWritePull), m_sink(sink) {}

void CHandlerDataCodec::HandlerReady(std::int32_t dest, bool response) {
    msgs::CHHandlerReadyMsg message(response);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CHandlerDataCodec::HandlerReady( dest: %d, response: %s )", dest,
                      FlagText(response));
    Write(message);
}

void CHandlerDataCodec::Send(const CRecipients& recipients, CDataXactInfo::EXactType type,
                             const CDataXact& xact, std::uint32_t startTime) {
    msgs::CHSendMsg message(type, xact, startTime);
    message.SetRecipients(recipients);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CHandlerDataCodec::Send( recips: %s, xacttype: %s, xact: %s )",
                      GetRecipientsText(recipients.ids, recipients.count).c_str(),
                      GetXactTypeName(type), GetXactTraceText(xact).c_str());
    Write(message);
}

bool CHandlerDataCodec::ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) {
    switch (msgId) {
        case msgs::id_HHandlerReady: {
            msgs::CHHandlerReadyMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto("RECV  CHandlerDataCodec::OnHandlerReady( sender: %d, response: %s )",
                              message.GetSender(), FlagText(message.GetFlag()));
            m_sink->OnHandlerReady(message.GetSender(), message.GetFlag());
            return true;
        }
        case msgs::id_HSend: {
            m_readXact.Reset();
            msgs::CHSendMsg message(m_readXact);
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CHandlerDataCodec::OnSend( sender: %d, xacttype: %s, xact: %s )",
                    message.GetSender(), GetXactTypeName(message.GetType()),
                    GetXactTraceText(m_readXact).c_str());
            m_sink->OnSend(message.GetSender(), message.GetType(), m_readXact,
                           message.GetStartTime());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace nvldata
