#pragma once

// The status link codecs: they put the messages of StatusLinkMsgs.h on a link and turn incoming
// messages into calls of a sink.
//
//   nvlstatus::CStatusProviderStatusDataCodec    a status provider's end (a handler's status link)
//   nvlstatus::CStatusSubscriberStatusDataCodec  a status subscriber's end (tools, client library)
//   nvlstatus::CInfraStatusDataCodec             both ends in one, between the server processes;
//                                                it alone answers commands
//
// All three own their framed message driver (write mode 1: when the driver's write queue drains
// it calls OnWriteMsg, where a provider drains its status tracker) and keep no state of the
// conversation. The status protocol version is 2: an ID a codec does not receive is answered
// with CStatusMsgIncorrectVer (version 2) to its sender and never reaches the sink; a received
// incorrect-version notice is logged as an error; ID 1 reports a disconnected peer.
//
// A message that does not decode (short, hostile counts, a status transaction with an unknown
// kind) throws out of the read notification: the driver logs it and drops this link only. A
// subscription that names a missing item is logged and dropped. Protocol trace lines are built
// only when protocol logging and the core status protocol switch are both on. Logon texts are
// opaque strings and never logged.
//
// A codec runs on the thread of its link: its sends and its read notification must not run at
// the same time. Destroying a codec destroys its driver without calling the sink; the owner
// keeps the IO object.

#include <PlexaroCore/StatusLinkMsgs.h>

#include <Brantel/BTLIpcDriverTypes.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <cstdint>
#include <memory>
#include <string>

namespace btl {
class IBTLIpcIO;
}

namespace nvlstatus {

class IStatusCodecBaseSink {
public:
    virtual void OnWriteMsg(btl::BTLIpcMsgDriverEx* driver) = 0;
    virtual void OnPeerDisconnected(std::int32_t routingId) = 0;
    virtual void OnClosed(btl::BTLIpcMsgDriverEx* driver) = 0;

protected:
    ~IStatusCodecBaseSink() = default;
};

// What a provider receives.
class IStatusProviderStatusDataSink : public virtual IStatusCodecBaseSink {
public:
    virtual void OnStatusSubscriberReady(std::int32_t sender, bool ready) = 0;
    virtual void OnStatusSubscriberLogon(std::int32_t sender, const std::string& user) = 0;
    virtual void OnStatusSubscriberChallengeResponse(std::int32_t sender, std::int32_t challengeId,
                                                     const std::string& user,
                                                     const std::string& response) = 0;
    // May throw CSubItemNotExistException for a missing item: the codec logs it.
    virtual void OnStatusDataSubscription(std::int32_t sender, HierarchyItemID& path, bool open,
                                          bool secondFlag) = 0;
    // Not called by the codecs: implementers send the adds of the item's sub-items.
    virtual void OnStatusSubItemsRequest(std::int32_t recipient, HierarchyItemID& path) = 0;
    virtual void OnStatusSubscriberControl(std::int32_t sender, std::uint16_t controlId,
                                           std::uint16_t commandId, ControlParams& params,
                                           const CCommandTarget& target) = 0;
    virtual void OnFTOLActivate() = 0;

protected:
    ~IStatusProviderStatusDataSink() = default;
};

// What a subscriber receives.
class IStatusSubscriberStatusDataSink : public virtual IStatusCodecBaseSink {
public:
    virtual void OnStatusProviderReady(std::int32_t sender, bool ready) = 0;
    virtual void OnLogonChallenge(std::int32_t sender, std::int32_t challengeId,
                                  const std::string& user, const std::string& text1,
                                  const std::string& text2) = 0;
    virtual void OnLogonResult(std::int32_t sender, bool accepted, bool controlAllowed) = 0;
    // The transaction lives until the call returns.
    virtual void OnSend(std::int32_t sender, const CStatusXact& xact) = 0;
    virtual void OnSubscriptionResponse(std::uint32_t numericId, bool flag) = 0;
    virtual void OnSubscriptionResponse(HierarchyItemID& path, bool flag) = 0;
    virtual void OnControlResponse(std::int32_t sender, std::uint16_t controlId,
                                   std::uint16_t commandId, ControlParams& params,
                                   const CCommandTarget& target, bool resultFlag,
                                   std::uint32_t resultValue) = 0;

protected:
    ~IStatusSubscriberStatusDataSink() = default;
};

// Both: the provider's operations, then the subscriber's.
class IInfraStatusDataSink : public IStatusProviderStatusDataSink,
                             public IStatusSubscriberStatusDataSink {
protected:
    ~IInfraStatusDataSink() = default;
};

class CStatusCodecBase : public btl::IBTLIpcMsgDriverExSink {
public:
    static constexpr std::size_t c_queueFigure = 16;

    CStatusCodecBase(btl::IBTLIpcIO* io, IStatusCodecBaseSink* sink, btl::BTLIpcMsgWriteMode mode);
    CStatusCodecBase(const CStatusCodecBase&) = delete;
    CStatusCodecBase& operator=(const CStatusCodecBase&) = delete;
    ~CStatusCodecBase() override;

    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_driver; }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

    // Protocol logging and the core status protocol switch are both on.
    static bool IsProtoLogOn();

protected:
    // Reads a message of an ID the derived codec receives and calls its sink; false for any
    // other ID.
    virtual bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) = 0;
    void Write(const btl::IBTLIpcMsg& message) { m_driver->WriteMsg(message); }

    // The provider's sends.
    void DoStatusProviderReady(std::int32_t recipient, bool ready);
    std::int32_t DoLogonChallenge(std::int32_t recipient, const std::string& user,
                                  const std::string& text1, const std::string& text2);
    void DoLogonResult(std::int32_t recipient, bool accepted, bool controlAllowed);
    void DoSubscriptionRequestOK(const nvldata::CRecipients& recipients, std::uint32_t numericId,
                                 bool flag);
    void DoSubscriptionRequestOK(const nvldata::CRecipients& recipients,
                                 const HierarchyItemID& path, bool flag);
    // The subscriber's sends.
    void DoStatusSubscriberReady(std::int32_t recipient, bool ready);
    void DoLogon(std::int32_t recipient, const std::string& user);
    void DoSendChallengeResponse(std::int32_t recipient, std::int32_t challengeId,
                                 const std::string& user, const std::string& response);
    void DoSubscription(std::int32_t recipient, const HierarchyItemID& path, bool open,
                        bool secondFlag);
    void DoSubscription(std::int32_t recipient, std::uint32_t numericId, bool open,
                        bool secondFlag);
    void DoSendCommand(std::int32_t recipient, std::uint16_t controlId, std::uint16_t commandId,
                       const ControlParams& params, const CCommandTarget& target);

    // The provider's and the subscriber's receiving, shared with the infra codec.
    bool ReadAsProvider(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId,
                        IStatusProviderStatusDataSink& sink);
    bool ReadAsSubscriber(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId,
                          IStatusSubscriberStatusDataSink& sink, bool traceSend);

private:
    void ReadOtherMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId);

    IStatusCodecBaseSink* m_baseSink;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

class CStatusProviderStatusDataCodec : public CStatusCodecBase {
public:
    CStatusProviderStatusDataCodec(btl::IBTLIpcIO* io, IStatusProviderStatusDataSink* sink);

    void StatusProviderReady(std::int32_t recipient, bool ready) {
        DoStatusProviderReady(recipient, ready);
    }
    // Returns the challenge ID the message drew (1 for the process's first).
    std::int32_t LogonChallenge(std::int32_t recipient, const std::string& user,
                                const std::string& text1, const std::string& text2) {
        return DoLogonChallenge(recipient, user, text1, text2);
    }
    void LogonResult(std::int32_t recipient, bool accepted, bool controlAllowed) {
        DoLogonResult(recipient, accepted, controlAllowed);
    }
    void Send(const nvldata::CRecipients& recipients, const CStatusXact& xact);
    void SubscriptionRequestOK(const nvldata::CRecipients& recipients, std::uint32_t numericId,
                               bool flag) {
        DoSubscriptionRequestOK(recipients, numericId, flag);
    }
    void SubscriptionRequestOK(const nvldata::CRecipients& recipients, const HierarchyItemID& path,
                               bool flag) {
        DoSubscriptionRequestOK(recipients, path, flag);
    }

protected:
    bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) override;

private:
    IStatusProviderStatusDataSink* m_sink;
};

class CStatusSubscriberStatusDataCodec : public CStatusCodecBase {
public:
    CStatusSubscriberStatusDataCodec(btl::IBTLIpcIO* io, IStatusSubscriberStatusDataSink* sink);

    void StatusSubscriberReady(std::int32_t recipient, bool ready) {
        DoStatusSubscriberReady(recipient, ready);
    }
    void Logon(std::int32_t recipient, const std::string& user) { DoLogon(recipient, user); }
    void SendChallengeResponse(std::int32_t recipient, std::int32_t challengeId,
                               const std::string& user, const std::string& response) {
        DoSendChallengeResponse(recipient, challengeId, user, response);
    }
    void OpenStatusDataSubscription(std::int32_t recipient, const HierarchyItemID& path,
                                    bool secondFlag) {
        DoSubscription(recipient, path, true, secondFlag);
    }
    void CloseStatusDataSubscription(std::int32_t recipient, const HierarchyItemID& path) {
        DoSubscription(recipient, path, false, false);
    }
    void OpenStatusDataSubscription(std::int32_t recipient, std::uint32_t numericId,
                                    bool secondFlag) {
        DoSubscription(recipient, numericId, true, secondFlag);
    }
    void CloseStatusDataSubscription(std::int32_t recipient, std::uint32_t numericId) {
        DoSubscription(recipient, numericId, false, false);
    }
    void SendCommand(std::int32_t recipient, std::uint16_t controlId, std::uint16_t commandId,
                     const ControlParams& params, const CCommandTarget& target) {
        DoSendCommand(recipient, controlId, commandId, params, target);
    }

protected:
    bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) override;

private:
    IStatusSubscriberStatusDataSink* m_sink;
};

class CInfraStatusDataCodec : public CStatusCodecBase {
public:
    CInfraStatusDataCodec(btl::IBTLIpcIO* io, IInfraStatusDataSink* sink);

    void StatusProviderReady(std::int32_t recipient, bool ready) {
        DoStatusProviderReady(recipient, ready);
    }
    std::int32_t LogonChallenge(std::int32_t recipient, const std::string& user,
                                const std::string& text1, const std::string& text2) {
        return DoLogonChallenge(recipient, user, text1, text2);
    }
    void LogonResult(std::int32_t recipient, bool accepted, bool controlAllowed) {
        DoLogonResult(recipient, accepted, controlAllowed);
    }
    void Send(const nvldata::CRecipients& recipients, const CStatusXact& xact);
    void SubscriptionRequestOK(const nvldata::CRecipients& recipients, std::uint32_t numericId,
                               bool flag) {
        DoSubscriptionRequestOK(recipients, numericId, flag);
    }
    void SubscriptionRequestOK(const nvldata::CRecipients& recipients, const HierarchyItemID& path,
                               bool flag) {
        DoSubscriptionRequestOK(recipients, path, flag);
    }
    void SendCommandResponse(std::int32_t recipient, std::uint16_t controlId,
                             std::uint16_t commandId, const ControlParams& params,
                             const CCommandTarget& target, bool resultFlag,
                             std::uint32_t resultValue);
    void StatusSubscriberReady(std::int32_t recipient, bool ready) {
        DoStatusSubscriberReady(recipient, ready);
    }
    void Logon(std::int32_t recipient, const std::string& user) { DoLogon(recipient, user); }
    void SendChallengeResponse(std::int32_t recipient, std::int32_t challengeId,
                               const std::string& user, const std::string& response) {
        DoSendChallengeResponse(recipient, challengeId, user, response);
    }
    void OpenStatusDataSubscription(std::int32_t recipient, const HierarchyItemID& path,
                                    bool secondFlag) {
        DoSubscription(recipient, path, true, secondFlag);
    }
    void CloseStatusDataSubscription(std::int32_t recipient, const HierarchyItemID& path) {
        DoSubscription(recipient, path, false, false);
    }
    void OpenStatusDataSubscription(std::int32_t recipient, std::uint32_t numericId,
                                    bool secondFlag) {
        DoSubscription(recipient, numericId, true, secondFlag);
    }
    void CloseStatusDataSubscription(std::int32_t recipient, std::uint32_t numericId) {
        DoSubscription(recipient, numericId, false, false);
    }
    void SendCommand(std::int32_t recipient, std::uint16_t controlId, std::uint16_t commandId,
                     const ControlParams& params, const CCommandTarget& target) {
        DoSendCommand(recipient, controlId, commandId, params, target);
    }

protected:
    bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) override;

private:
    IInfraStatusDataSink* m_sink;
};

}  // namespace nvlstatus
