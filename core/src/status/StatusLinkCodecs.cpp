#include <PlexaroCore/StatusLinkCodecs.h>

#include <PlexaroConst/NvlConst.h>

#include <Brantel/BTLLogging.h>

namespace nvlstatus {

CStatusCodecBase::CStatusCodecBase(btl::IBTLIpcIO* io, IStatusCodecBaseSink* sink,
                                   btl::BTLIpcMsgWriteMode mode)
    : m_baseSink(sink),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, mode, this, c_queueFigure)) {}

CStatusCodecBase::~CStatusCodecBase() = default;

bool CStatusCodecBase::IsProtoLogOn() {
    return btl::IsProtoLoggingEnabled() && nvlconst::IsCoreStatusProtoLog();
}

void CStatusCodecBase::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                          std::uint32_t) {
    if (!ReadKnownMsg(*driver, msgId)) ReadOtherMsg(*driver, msgId);
}

void CStatusCodecBase::OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx* driver) {
    m_baseSink->OnWriteMsg(driver);
}

void CStatusCodecBase::OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) {
    m_baseSink->OnClosed(driver);
}

void CStatusCodecBase::ReadOtherMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) {
    if (msgId == id_StatusIncorrectVer) {
        CStatusMsgIncorrectVer message;
        driver.ReadMsg(&message);
        if (IsProtoLogOn())
            btl::LogProto("RECV  CStatusCodecBase Incorrect Version( sender: %d, correctver: %d )",
                          message.GetSender(), message.GetVersion());
        btl::LogErr(
            "Received notification of incorrect Status message id/version from peer [id: %x], "
            "remote version [%d], local version [%d]",
            static_cast<unsigned>(message.GetSender()), message.GetVersion(),
            c_statusProtocolVersion);
        return;
    }
    if (msgId == id_StatusPeerDisconnected) {
        CStatusMsgDummy message;
        driver.ReadMsg(&message);
        m_baseSink->OnPeerDisconnected(message.GetSender());
        return;
    }
    // An ID this side does not receive: tell the sender our version. The driver skips the rest
    // of the body.
    CStatusMsgDummy sender;
    driver.ReadMsg(&sender);
    if (IsProtoLogOn())
        btl::LogProto("SEND  IncorrectVersionMsg( dest: %d, version: %d )", sender.GetSender(),
                      c_statusProtocolVersion);
    Write(CStatusMsgIncorrectVer(sender.GetSender(), c_statusProtocolVersion));
}

// --- sends ---

void CStatusCodecBase::DoStatusProviderReady(std::int32_t recipient, bool ready) {
    Write(CStatusProviderReadyMsg(recipient, ready));
}

std::int32_t CStatusCodecBase::DoLogonChallenge(std::int32_t recipient, const std::string& user,
                                                const std::string& text1,
                                                const std::string& text2) {
    CStatusProviderLogonChallengeMsg message(recipient, user, text1, text2);
    Write(message);
    return message.GetChallengeID();
}

void CStatusCodecBase::DoLogonResult(std::int32_t recipient, bool accepted, bool controlAllowed) {
    Write(CStatusProviderLogonResultMsg(recipient, accepted, controlAllowed));
}

void CStatusCodecBase::DoSubscriptionRequestOK(const nvldata::CRecipients& recipients,
                                               std::uint32_t numericId, bool flag) {
    Write(CStatusProviderSubscriptionResponse(recipients, numericId, flag));
}

void CStatusCodecBase::DoSubscriptionRequestOK(const nvldata::CRecipients& recipients,
                                               const HierarchyItemID& path, bool flag) {
    Write(CStatusProviderSubscriptionResponse(recipients, path, flag));
}

void CStatusCodecBase::DoStatusSubscriberReady(std::int32_t recipient, bool ready) {
    Write(CStatusSubscriberReadyMsg(recipient, ready));
}

void CStatusCodecBase::DoLogon(std::int32_t recipient, const std::string& user) {
    Write(CStatusSubscriberLogonMsg(recipient, user));
}

void CStatusCodecBase::DoSendChallengeResponse(std::int32_t recipient, std::int32_t challengeId,
                                               const std::string& user,
                                               const std::string& response) {
    Write(CStatusSubscriberChallengeResponseMsg(recipient, challengeId, user, response));
}

void CStatusCodecBase::DoSubscription(std::int32_t recipient, const HierarchyItemID& path,
                                      bool open, bool secondFlag) {
    Write(CStatusSubscriberSubscriptionMsg(recipient, path, open, secondFlag));
}

void CStatusCodecBase::DoSubscription(std::int32_t recipient, std::uint32_t numericId, bool open,
                                      bool secondFlag) {
    Write(CStatusSubscriberSubscriptionMsg(recipient, numericId, open, secondFlag));
}

void CStatusCodecBase::DoSendCommand(std::int32_t recipient, std::uint16_t controlId,
                                     std::uint16_t commandId, const ControlParams& params,
                                     const CCommandTarget& target) {
    Write(CStatusSubscriberControlMsg(recipient, controlId, commandId, params, target));
}

// --- receiving ---

bool CStatusCodecBase::ReadAsProvider(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId,
                                      IStatusProviderStatusDataSink& sink) {
    switch (msgId) {
        case id_SubscriberReady: {
            CStatusSubscriberReadyMsg message;
            driver.ReadMsg(&message);
            sink.OnStatusSubscriberReady(message.GetSender(), message.GetFlag());
            return true;
        }
        case id_SubscriberSubscription: {
            CStatusSubscriberSubscriptionMsg message;
            driver.ReadMsg(&message);
            try {
                sink.OnStatusDataSubscription(message.GetSender(), message.GetPath(),
                                              message.GetOpen(), message.GetFlag());
            } catch (const CSubItemNotExistException& e) {
                btl::LogErr("%s: Unable to open subscription for status item", e.what());
            }
            return true;
        }
        case id_SubscriberControl: {
            CStatusSubscriberControlMsg message;
            driver.ReadMsg(&message);
            sink.OnStatusSubscriberControl(message.GetSender(), message.GetControlID(),
                                           message.GetCommandID(), message.GetParams(),
                                           message.GetTarget());
            return true;
        }
        case id_SubscriberLogon: {
            CStatusSubscriberLogonMsg message;
            driver.ReadMsg(&message);
            sink.OnStatusSubscriberLogon(message.GetSender(), message.GetUser());
            return true;
        }
        case id_SubscriberChallengeResponse: {
            CStatusSubscriberChallengeResponseMsg message;
            driver.ReadMsg(&message);
            sink.OnStatusSubscriberChallengeResponse(message.GetSender(), message.GetChallengeID(),
                                                     message.GetUser(), message.GetResponse());
            return true;
        }
        default:
            return false;
    }
}

bool CStatusCodecBase::ReadAsSubscriber(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId,
                                        IStatusSubscriberStatusDataSink& sink, bool traceSend) {
    switch (msgId) {
        case id_ProviderReady: {
            CStatusProviderReadyMsg message;
            driver.ReadMsg(&message);
            sink.OnStatusProviderReady(message.GetSender(), message.GetFlag());
            return true;
        }
        case id_ProviderSend: {
            CStatusProviderSendMsg message;
            driver.ReadMsg(&message);
            if (traceSend && IsProtoLogOn()) {
                std::string text;
                CStatusXact::ToString(message.GetXact(), text);
                btl::LogProto("RECV  CInfraStatusDataCodec::OnSend( %d, %s )", message.GetSender(),
                              text.c_str());
            }
            sink.OnSend(message.GetSender(), message.GetXact());
            return true;
        }
        case id_ProviderSubscriptionResponse: {
            CStatusProviderSubscriptionResponse message;
            driver.ReadMsg(&message);
            if (message.GetPath().empty())
                sink.OnSubscriptionResponse(message.GetNumericID(), message.GetFlag());
            else
                sink.OnSubscriptionResponse(message.GetPath(), message.GetFlag());
            return true;
        }
        case id_ProviderLogonChallenge: {
            CStatusProviderLogonChallengeMsg message;
            driver.ReadMsg(&message);
            sink.OnLogonChallenge(message.GetSender(), message.GetChallengeID(), message.GetUser(),
                                  message.GetText1(), message.GetText2());
            return true;
        }
        case id_ProviderLogonResult: {
            CStatusProviderLogonResultMsg message;
            driver.ReadMsg(&message);
            sink.OnLogonResult(message.GetSender(), message.GetAccepted(),
                               message.GetControlAllowed());
            return true;
        }
        case id_ProviderControlResponse: {
            CStatusProviderControlResponseMsg message;
            driver.ReadMsg(&message);
            sink.OnControlResponse(message.GetSender(), message.GetControlID(),
                                   message.GetCommandID(), message.GetParams(), message.GetTarget(),
                                   message.GetFlag(), message.GetValue());
            return true;
        }
        default:
            return false;
    }
}

// --- provider ---

CStatusProviderStatusDataCodec::CStatusProviderStatusDataCodec(btl::IBTLIpcIO* io,
                                                               IStatusProviderStatusDataSink* sink)
    : CStatusCodecBase(io, sink, btl::eWritePull), m_sink(sink) {}

void CStatusProviderStatusDataCodec::Send(const nvldata::CRecipients& recipients,
                                          const CStatusXact& xact) {
    if (IsProtoLogOn()) {
        std::string text;
        CStatusXact::ToString(xact, text);
        btl::LogProto("SEND  CStatusProviderStatusDataCodec::Send( %s )", text.c_str());
    }
    Write(CStatusProviderSendMsg(recipients, xact));
}

bool CStatusProviderStatusDataCodec::ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver,
                                                  std::uint32_t msgId) {
    if (msgId == id_FTOLActivate) {
        CFTOLActivateMsg message;
        driver.ReadMsg(&message);
        if (IsProtoLogOn()) btl::LogProto("RECV: FTOL activation from kernel");
        m_sink->OnFTOLActivate();
        return true;
    }
    return ReadAsProvider(driver, msgId, *m_sink);
}

// --- subscriber ---

CStatusSubscriberStatusDataCodec::CStatusSubscriberStatusDataCodec(
    btl::IBTLIpcIO* io, IStatusSubscriberStatusDataSink* sink)
    : CStatusCodecBase(io, sink, btl::eWritePull), m_sink(sink) {}

bool CStatusSubscriberStatusDataCodec::ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver,
                                                    std::uint32_t msgId) {
    if (msgId == id_SubscriberReady) {
        CStatusSubscriberReadyMsg ignored;
        driver.ReadMsg(&ignored);
        return true;
    }
    return ReadAsSubscriber(driver, msgId, *m_sink, false);
}

// --- infra ---

CInfraStatusDataCodec::CInfraStatusDataCodec(btl::IBTLIpcIO* io, IInfraStatusDataSink* sink)
    : CStatusCodecBase(io, sink, btl::eWritePull), m_sink(sink) {}

void CInfraStatusDataCodec::Send(const nvldata::CRecipients& recipients, const CStatusXact& xact) {
    if (IsProtoLogOn()) {
        std::string text;
        CStatusXact::ToString(xact, text);
        btl::LogProto("SEND  CInfraStatusDataCodec::Send( %s, %s )",
                      nvldata::GetRecipientsText(recipients.ids, recipients.count).c_str(),
                      text.c_str());
    }
    Write(CStatusProviderSendMsg(recipients, xact));
}

void CInfraStatusDataCodec::SendCommandResponse(std::int32_t recipient, std::uint16_t controlId,
                                                std::uint16_t commandId,
                                                const ControlParams& params,
                                                const CCommandTarget& target, bool resultFlag,
                                                std::uint32_t resultValue) {
    Write(CStatusProviderControlResponseMsg(recipient, controlId, commandId, params, target,
                                            resultFlag, resultValue));
}

bool CInfraStatusDataCodec::ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) {
    if (msgId == id_FTOLActivate) {
        CFTOLActivateMsg ignored;
        driver.ReadMsg(&ignored);
        return true;
    }
    return ReadAsProvider(driver, msgId, *m_sink) || ReadAsSubscriber(driver, msgId, *m_sink, true);
}

}  // namespace nvlstatus
