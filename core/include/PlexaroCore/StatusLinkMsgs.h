#pragma once

// The messages of the status links (namespace nvlstatus). Each is written as a framed body
// (RoutingFrame.h): the frame header with the single recipient or the recipients, the fields,
// the frame trailer; and read from a delivered body: the sender's routing ID, then the fields.
//
//   ID      class                                  fields
//   0       CStatusMsgIncorrectVer                 version (2)
//   1       CStatusMsgDummy                        none: the body is the routing ID of the peer
//                                                  that disconnected (read as the sender)
//   2       CFTOLActivateMsg                       no frame: one packed routing value
//   131136  CStatusProviderReadyMsg                ready (flag)
//   131137  CStatusProviderSendMsg                 the status transaction (StatusXact.h)
//   131138  CStatusProviderSubscriptionResponse    identity flag (1), flag, numeric ID (4) or path
//   131139  CStatusProviderLogonChallengeMsg       challenge ID (4, signed), user, text, text
//   131140  CStatusProviderLogonResultMsg          accepted (flag), control allowed (flag)
//   131141  CStatusProviderControlResponseMsg      control ID (2), command ID (2), parameters,
//                                                  result value (4), result flag, target
//   131142  CStatusSubscriberReadyMsg              ready (flag)
//   131143  CStatusSubscriberSubscriptionMsg       identity flag (1), open (flag), second flag,
//                                                  numeric ID (4) or path
//   131144  CStatusSubscriberControlMsg            control ID (2), command ID (2), parameters,
//                                                  4294967295 (4), target
//   131145  CStatusSubscriberLogonMsg              user
//   131152  CStatusSubscriberChallengeResponseMsg  challenge ID (4, signed), user, response
//
// A flag is one byte; a string a 4-byte length and its bytes; a path an 8-byte count and 8-byte
// indices; the identity flag is 1 exactly when the path is empty; parameters an 8-byte count
// and each CControlParam (ControlParam.h); a target a CCommandTarget (CommandTarget.h). Counts
// are checked against the bytes left before anything is allocated; a short body throws
// btl::BTLBufferUnderrunException. The logon texts are carried as opaque strings. A message
// object lives for one send or one read.

#include <PlexaroCore/CommandTarget.h>
#include <PlexaroCore/ControlParam.h>
#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/StatusXact.h>

#include <Brantel/BTLContainers.h>
#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <string>

namespace nvlstatus {

using ControlParams = btl::BTLVector<CControlParam, btl::Persistent<CControlParam>>;

inline constexpr std::uint16_t c_statusProtocolVersion = 2;
// What the Kernel writes in a fault-tolerance activation.
inline constexpr std::int32_t c_ftolActivateValue = 2147483645;

enum EStatusMsgId : std::uint32_t {
    id_StatusIncorrectVer = 0,
    id_StatusPeerDisconnected = 1,
    id_FTOLActivate = 2,
    id_ProviderReady = 0x20040,
    id_ProviderSend = 0x20041,
    id_ProviderSubscriptionResponse = 0x20042,
    id_ProviderLogonChallenge = 0x20043,
    id_ProviderLogonResult = 0x20044,
    id_ProviderControlResponse = 0x20045,
    id_SubscriberReady = 0x20046,
    id_SubscriberSubscription = 0x20047,
    id_SubscriberControl = 0x20048,
    id_SubscriberLogon = 0x20049,
    id_SubscriberChallengeResponse = 0x20050,
};

class CStatusMsgBase : public btl::IBTLIpcMsg {
public:
    CStatusMsgBase() = default;
    explicit CStatusMsgBase(std::int32_t recipient) : m_recipient(recipient) {}
    explicit CStatusMsgBase(const nvldata::CRecipients& recipients) : m_recipients(recipients) {}
    CStatusMsgBase(const CStatusMsgBase&) = delete;
    CStatusMsgBase& operator=(const CStatusMsgBase&) = delete;
    virtual ~CStatusMsgBase() = default;

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    std::int32_t GetSender() const { return m_sender; }
    std::int32_t GetRecipient() const { return m_recipient; }
    const nvldata::CRecipients& GetRecipientList() const { return m_recipients; }

protected:
    virtual void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const {}
    virtual void ReadFields(btl::IBTLInStream& in) {}

private:
    nvldata::CRecipients m_recipients;
    std::int32_t m_recipient = -1;
    std::int32_t m_sender = -1;
};

class CStatusMsgIncorrectVer : public CStatusMsgBase {
public:
    CStatusMsgIncorrectVer() = default;
    CStatusMsgIncorrectVer(std::int32_t recipient, std::uint16_t version)
        : CStatusMsgBase(recipient), m_version(version) {}
    std::uint32_t GetMsgId() const override { return id_StatusIncorrectVer; }
    std::uint16_t GetVersion() const { return m_version; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out.WriteUShort(m_version);
    }
    void ReadFields(btl::IBTLInStream& in) override { in.ReadUShort(m_version); }

private:
    std::uint16_t m_version = 0;
};

// Read only: the routing ID in front of a body (the disconnected peer, or any message's
// sender).
class CStatusMsgDummy : public CStatusMsgBase {
public:
    std::uint32_t GetMsgId() const override { return id_StatusPeerDisconnected; }
};

// No routing frame: the body is one packed routing value.
class CFTOLActivateMsg : public btl::IBTLIpcMsg {
public:
    CFTOLActivateMsg() = default;
    explicit CFTOLActivateMsg(std::int32_t value) : m_value(value) {}
    std::uint32_t GetMsgId() const override { return id_FTOLActivate; }
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    std::int32_t GetValue() const { return m_value; }

private:
    std::int32_t m_value = c_ftolActivateValue;
};

template <std::uint32_t Id>
class TStatusFlagMsg : public CStatusMsgBase {
public:
    TStatusFlagMsg() = default;
    TStatusFlagMsg(std::int32_t recipient, bool flag) : CStatusMsgBase(recipient), m_flag(flag) {}
    std::uint32_t GetMsgId() const override { return Id; }
    bool GetFlag() const { return m_flag; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out.WriteBool(m_flag);
    }
    void ReadFields(btl::IBTLInStream& in) override { in.ReadBool(m_flag); }

private:
    bool m_flag = false;
};

using CStatusProviderReadyMsg = TStatusFlagMsg<id_ProviderReady>;
using CStatusSubscriberReadyMsg = TStatusFlagMsg<id_SubscriberReady>;

class CStatusProviderSendMsg : public CStatusMsgBase {
public:
    CStatusProviderSendMsg() = default;
    // Borrows the transaction for the send.
    CStatusProviderSendMsg(const nvldata::CRecipients& recipients, const CStatusXact& xact)
        : CStatusMsgBase(recipients), m_toWrite(&xact) {}
    std::uint32_t GetMsgId() const override { return id_ProviderSend; }
    // The transaction read.
    const CStatusXact& GetXact() const { return m_read; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const override;
    void ReadFields(btl::IBTLInStream& in) override { m_read.Stream(in); }

private:
    const CStatusXact* m_toWrite = nullptr;
    CStatusXact m_read;
};

class CStatusProviderSubscriptionResponse : public CStatusMsgBase {
public:
    CStatusProviderSubscriptionResponse() = default;
    CStatusProviderSubscriptionResponse(const nvldata::CRecipients& recipients,
                                        std::uint32_t numericId, bool flag)
        : CStatusMsgBase(recipients), m_flag(flag), m_numericId(numericId) {}
    CStatusProviderSubscriptionResponse(const nvldata::CRecipients& recipients,
                                        const HierarchyItemID& path, bool flag)
        : CStatusMsgBase(recipients), m_flag(flag), m_path(path) {}
    std::uint32_t GetMsgId() const override { return id_ProviderSubscriptionResponse; }
    bool GetFlag() const { return m_flag; }
    HierarchyItemID& GetPath() { return m_path; }
    std::uint32_t GetNumericID() const { return m_numericId; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    bool m_flag = false;
    HierarchyItemID m_path;
    std::uint32_t m_numericId = 0;
};

class CStatusProviderLogonChallengeMsg : public CStatusMsgBase {
public:
    CStatusProviderLogonChallengeMsg() = default;
    // Draws the challenge ID from the process-wide counter (1 first).
    CStatusProviderLogonChallengeMsg(std::int32_t recipient, const std::string& user,
                                     const std::string& text1, const std::string& text2);
    std::uint32_t GetMsgId() const override { return id_ProviderLogonChallenge; }
    std::int32_t GetChallengeID() const { return m_challengeId; }
    const std::string& GetUser() const { return m_user; }
    const std::string& GetText1() const { return m_text1; }
    const std::string& GetText2() const { return m_text2; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::int32_t m_challengeId = 0;
    std::string m_user;
    std::string m_text1;
    std::string m_text2;
};

class CStatusProviderLogonResultMsg : public CStatusMsgBase {
public:
    CStatusProviderLogonResultMsg() = default;
    CStatusProviderLogonResultMsg(std::int32_t recipient, bool accepted, bool controlAllowed)
        : CStatusMsgBase(recipient), m_accepted(accepted), m_controlAllowed(controlAllowed) {}
    std::uint32_t GetMsgId() const override { return id_ProviderLogonResult; }
    bool GetAccepted() const { return m_accepted; }
    bool GetControlAllowed() const { return m_controlAllowed; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out.WriteBool(m_accepted);
        out.WriteBool(m_controlAllowed);
    }
    void ReadFields(btl::IBTLInStream& in) override {
        in.ReadBool(m_accepted);
        in.ReadBool(m_controlAllowed);
    }

private:
    bool m_accepted = false;
    bool m_controlAllowed = false;
};

// The fields a command and its answer share.
class CStatusCommandMsg : public CStatusMsgBase {
public:
    std::uint16_t GetControlID() const { return m_controlId; }
    std::uint16_t GetCommandID() const { return m_commandId; }
    ControlParams& GetParams() { return m_params; }
    const CCommandTarget& GetTarget() const { return m_target; }
    std::uint32_t GetValue() const { return m_value; }

protected:
    CStatusCommandMsg() = default;
    CStatusCommandMsg(std::int32_t recipient, std::uint16_t controlId, std::uint16_t commandId,
                      const ControlParams& params, const CCommandTarget& target)
        : CStatusMsgBase(recipient),
          m_controlId(controlId),
          m_commandId(commandId),
          m_params(params),
          m_target(target) {}

    std::uint16_t m_controlId = 0;
    std::uint16_t m_commandId = 0;
    ControlParams m_params;
    CCommandTarget m_target;
    std::uint32_t m_value = 0xFFFFFFFFu;
};

class CStatusProviderControlResponseMsg : public CStatusCommandMsg {
public:
    CStatusProviderControlResponseMsg() = default;
    CStatusProviderControlResponseMsg(std::int32_t recipient, std::uint16_t controlId,
                                      std::uint16_t commandId, const ControlParams& params,
                                      const CCommandTarget& target, bool flag, std::uint32_t value)
        : CStatusCommandMsg(recipient, controlId, commandId, params, target), m_flag(flag) {
        m_value = value;
    }
    std::uint32_t GetMsgId() const override { return id_ProviderControlResponse; }
    bool GetFlag() const { return m_flag; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    bool m_flag = false;
};

class CStatusSubscriberControlMsg : public CStatusCommandMsg {
public:
    CStatusSubscriberControlMsg() = default;
    CStatusSubscriberControlMsg(std::int32_t recipient, std::uint16_t controlId,
                                std::uint16_t commandId, const ControlParams& params,
                                const CCommandTarget& target)
        : CStatusCommandMsg(recipient, controlId, commandId, params, target) {}
    std::uint32_t GetMsgId() const override { return id_SubscriberControl; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;
};

class CStatusSubscriberSubscriptionMsg : public CStatusMsgBase {
public:
    CStatusSubscriberSubscriptionMsg() = default;
    CStatusSubscriberSubscriptionMsg(std::int32_t recipient, std::uint32_t numericId, bool open,
                                     bool flag)
        : CStatusMsgBase(recipient), m_open(open), m_numericId(numericId), m_flag(flag) {}
    CStatusSubscriberSubscriptionMsg(std::int32_t recipient, const HierarchyItemID& path, bool open,
                                     bool flag)
        : CStatusMsgBase(recipient), m_open(open), m_path(path), m_flag(flag) {}
    std::uint32_t GetMsgId() const override { return id_SubscriberSubscription; }
    bool GetOpen() const { return m_open; }
    HierarchyItemID& GetPath() { return m_path; }
    std::uint32_t GetNumericID() const { return m_numericId; }
    bool GetFlag() const { return m_flag; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    bool m_open = false;
    HierarchyItemID m_path;
    std::uint32_t m_numericId = 0;
    bool m_flag = false;
};

class CStatusSubscriberLogonMsg : public CStatusMsgBase {
public:
    CStatusSubscriberLogonMsg() = default;
    CStatusSubscriberLogonMsg(std::int32_t recipient, const std::string& user)
        : CStatusMsgBase(recipient), m_user(user) {}
    std::uint32_t GetMsgId() const override { return id_SubscriberLogon; }
    const std::string& GetUser() const { return m_user; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out << m_user;
    }
    void ReadFields(btl::IBTLInStream& in) override { in >> m_user; }

private:
    std::string m_user;
};

class CStatusSubscriberChallengeResponseMsg : public CStatusMsgBase {
public:
    CStatusSubscriberChallengeResponseMsg() = default;
    CStatusSubscriberChallengeResponseMsg(std::int32_t recipient, std::int32_t challengeId,
                                          const std::string& user, const std::string& response)
        : CStatusMsgBase(recipient),
          m_challengeId(challengeId),
          m_user(user),
          m_response(response) {}
    std::uint32_t GetMsgId() const override { return id_SubscriberChallengeResponse; }
    std::int32_t GetChallengeID() const { return m_challengeId; }
    const std::string& GetUser() const { return m_user; }
    const std::string& GetResponse() const { return m_response; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out.WriteInt(m_challengeId);
        out << m_user << m_response;
    }
    void ReadFields(btl::IBTLInStream& in) override {
        in.ReadInt(m_challengeId);
        in >> m_user >> m_response;
    }

private:
    std::int32_t m_challengeId = 0;
    std::string m_user;
    std::string m_response;
};

}  // namespace nvlstatus
