#include <PlexaroCore/StatusDataCodecs.h>

#include <Brantel/BTLLogging.h>

#include "codecs/CodecTrace.h"

#include <atomic>

namespace nvldata {

using codecs::FlagText;

namespace {

// The process-wide challenge counter: the provider matches a consumer's response to the
// challenge it answers by this number.
std::int32_t NextChallengeNumber() {
    static std::atomic<std::int32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CStatusProviderDataCodec::CStatusProviderDataCodec(btl::IBTLIpcIO* io,
                                                   IStatusProviderDataSink* sink)
    : CDataCodecBase(io, sink, btl::eWritePull), m_sink(sink) {}

void CStatusProviderDataCodec::HandlerReady(std::int32_t dest, bool ready) {
    msgs::CSPHandlerReadyMsg message(ready);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CStatusProviderDataCodec::HandlerReady( dest: %d )", dest);
    Write(message);
}

std::int32_t CStatusProviderDataCodec::LogonChallenge(std::int32_t dest, const std::string& user,
                                                      const std::string& salt,
                                                      const std::string& challenge) {
    const std::int32_t number = NextChallengeNumber();
    msgs::CSPLogonChallengeMsg message(number, user, salt, challenge);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CStatusProviderDataCodec::LogonChallenge( user: [%s] )", user.c_str());
    Write(message);
    return number;
}

void CStatusProviderDataCodec::LogonFail(std::int32_t dest) {
    msgs::CSPLogonFailMsg message;
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CStatusProviderDataCodec::LogonFail( dest: %d )", dest);
    Write(message);
}

void CStatusProviderDataCodec::SubscriptionResponse(std::int32_t dest, const std::string& handler,
                                                    const std::string& recordSet,
                                                    const std::string& record, bool open,
                                                    bool success, const std::string& text) {
    msgs::CSubscriptionResponseMsg message(handler, recordSet, record, open, success, text);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusProviderDataCodec::SubscriptionResponse( dest: %d, handler [%s], recset "
            "[%s], rec [%s], open: %s, success: %s, message: [%s] )",
            dest, handler.c_str(), recordSet.c_str(), record.c_str(), FlagText(open),
            FlagText(success), text.c_str());
    Write(message);
}

void CStatusProviderDataCodec::RecordSourceResponse(std::int32_t dest, const std::string& handler,
                                                    const std::string& recordSet,
                                                    const std::string& record,
                                                    const CRecordSourceMappingDetails& details) {
    msgs::CRecordSourceResponseMsg message(handler, recordSet, record, details);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusProviderDataCodec::RecordSourceResponse( dest: %d, handler [%s], recset "
            "[%s], rec [%s], details: %s )",
            dest, handler.c_str(), recordSet.c_str(), record.c_str(),
            GetDetailsText(details).c_str());
    Write(message);
}

void CStatusProviderDataCodec::RecordDestinationResponse(
    std::int32_t dest, const std::string& handler, const std::string& recordSet,
    const std::string& record, const CRecordSourceMappingDetails& details) {
    msgs::CRecordDestinationResponseMsg message(handler, recordSet, record, details);
    message.SetDestination(dest);
    if (IsProtoLogOn())
        btl::LogProto(
            "SEND  CStatusProviderDataCodec::RecordDestinationResponse( dest: %d, handler [%s], "
            "recset [%s], rec [%s], details: %s )",
            dest, handler.c_str(), recordSet.c_str(), record.c_str(),
            GetDetailsText(details).c_str());
    Write(message);
}

void CStatusProviderDataCodec::Send(const CRecipients& recipients, bool image,
                                    const CDataXact& xact) {
    msgs::CSPSendMsg message(image, xact);
    message.SetRecipients(recipients);
    if (IsProtoLogOn())
        btl::LogProto("SEND  CStatusProviderDataCodec::Send( recips: %s, image: %s, xact: %s )",
                      GetRecipientsText(recipients.ids, recipients.count).c_str(), FlagText(image),
                      GetXactTraceText(xact).c_str());
    Write(message);
}

bool CStatusProviderDataCodec::ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) {
    switch (msgId) {
        case msgs::id_StatusReady: {
            msgs::CStatusReadyMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto("RECV  CStatusProviderDataCodec::OnStatusReady( sender: %d )",
                              message.GetSender());
            m_sink->OnStatusReady(message.GetSender(), message.GetFlag());
            return true;
        }
        case msgs::id_SubscribeRecord: {
            msgs::CSubscribeRecordMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusProviderDataCodec::OnSubscribeRecord( sender: %d, handler [%s], "
                    "recset [%s], rec [%s], open: %s )",
                    message.GetSender(), message.GetHandler().c_str(),
                    message.GetRecordSet().c_str(), message.GetRecord().c_str(),
                    FlagText(message.GetOpen()));
            m_sink->OnSubscribeRecord(message.GetSender(), message.GetHandler(),
                                      message.GetRecordSet(), message.GetRecord(),
                                      message.GetOpen());
            return true;
        }
        case msgs::id_StatusLogon: {
            msgs::CStatusLogonMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusDataProviderCodec::OnStatusLogon( sender: %d, user: [%s] )",
                    message.GetSender(), message.GetUser().c_str());
            m_sink->OnStatusLogon(message.GetSender(), message.GetUser());
            return true;
        }
        case msgs::id_StatusChallengeResponse: {
            msgs::CStatusChallengeResponseMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusDataProviderCodec::OnResponseToChallenge( sender: %d, user: [%s] "
                    ")",
                    message.GetSender(), message.GetUser().c_str());
            m_sink->OnResponseToChallenge(message.GetSender(), message.GetChallengeNumber(),
                                          message.GetUser(), message.GetResponse());
            return true;
        }
        case msgs::id_RecordSourceRequest: {
            msgs::CRecordSourceRequestMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusProviderDataCodec::OnRecordSourceRequest( sender: %d, handler "
                    "[%s], recset [%s], rec [%s] )",
                    message.GetSender(), message.GetHandler().c_str(),
                    message.GetRecordSet().c_str(), message.GetRecord().c_str());
            m_sink->OnRecordSourceRequest(message.GetSender(), message.GetHandler(),
                                          message.GetRecordSet(), message.GetRecord());
            return true;
        }
        case msgs::id_RecordDestinationRequest: {
            msgs::CRecordDestinationRequestMsg message;
            driver.ReadMsg(&message);
            if (IsProtoLogOn())
                btl::LogProto(
                    "RECV  CStatusProviderDataCodec::OnRecordDestinationRequest( sender: %d, "
                    "handler [%s], recset [%s], rec [%s] )",
                    message.GetSender(), message.GetHandler().c_str(),
                    message.GetRecordSet().c_str(), message.GetRecord().c_str());
            m_sink->OnRecordDestinationRequest(message.GetSender(), message.GetHandler(),
                                               message.GetRecordSet(), message.GetRecord());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace nvldata
