#pragma once

// The messages of the handler data link and the status data link (namespace nvldata::msgs).
// Every message is written as a framed body (RoutingFrame.h): the frame header with the single
// destination (or the recipients), the message's fields, the frame trailer; and read from a
// delivered body: the sender's routing information, then the same fields.
//
//   ID      class                           fields after the frame or routing information
//   0       CIncorrectVersionMsg            version (2 bytes)
//   1       (CRoutingInfoReaderMsg)         none: the Kernel reports a disconnected peer
//   131088  CHHandlerReadyMsg               response (flag)
//   131089  CHSendMsg                       type (4, signed); transaction; start time (4)
//   131104  CStatusReadyMsg                 ready (flag)
//   131105  CSubscribeRecordMsg             handler; record set; record; open (flag)
//   131106  CStatusLogonMsg                 user
//   131107  CStatusChallengeResponseMsg     challenge number (4, signed); user; response
//   131108  CRecordSourceRequestMsg         handler; record set; record
//   131109  CRecordDestinationRequestMsg    handler; record set; record
//   131120  CSPHandlerReadyMsg              ready (flag)
//   131121  CSPSendMsg                      image (flag); transaction
//   131122  CSubscriptionResponseMsg        handler; record set; record; open; success; message
//   131123  CSPLogonChallengeMsg            challenge number (4, signed); user; salt; challenge
//   131124  CSPLogonFailMsg                 none
//   131125  CRecordSourceResponseMsg        handler; record set; record; details list
//   131126  CRecordDestinationResponseMsg   handler; record set; record; details list
//
// A flag is one byte, a string a 4-byte length and its bytes, a transaction the stream form of
// DataXact.h (its chunks become tear-offs of the message's frame), a details list
// RecordSourceMappingDetail.h's. A message object lives for one send or one read.

#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/RecordSourceMappingDetail.h>

#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nvlipcrt {
class CRoutingFrame;
}

namespace nvldata {

// The recipients of a message to several handlers; the caller owns the array.
struct CRecipients {
    const std::int32_t* ids = nullptr;
    std::size_t count = 0;
};

// "[" + the IDs joined by "+" + "]".
std::string GetRecipientsText(const std::int32_t* ids, std::size_t count);

namespace msgs {

inline constexpr std::uint16_t c_dataProtocolVersion = 2;

enum EDataMsgId : std::uint32_t {
    id_IncorrectVersion = 0,
    id_PeerDisconnected = 1,
    id_HHandlerReady = 0x20010,
    id_HSend = 0x20011,
    id_StatusReady = 0x20020,
    id_SubscribeRecord = 0x20021,
    id_StatusLogon = 0x20022,
    id_StatusChallengeResponse = 0x20023,
    id_RecordSourceRequest = 0x20024,
    id_RecordDestinationRequest = 0x20025,
    id_SPHandlerReady = 0x20030,
    id_SPSend = 0x20031,
    id_SubscriptionResponse = 0x20032,
    id_SPLogonChallenge = 0x20033,
    id_SPLogonFail = 0x20034,
    id_RecordSourceResponse = 0x20035,
    id_RecordDestinationResponse = 0x20036,
};

class CBaseMsg : public btl::IBTLIpcMsg {
public:
    CBaseMsg() = default;
    CBaseMsg(const CBaseMsg&) = delete;
    CBaseMsg& operator=(const CBaseMsg&) = delete;
    virtual ~CBaseMsg() = default;

    // Writes the frame (to the single destination, or to the recipients when it is -1), the
    // fields and the trailer.
    void Stream(btl::IBTLOutStream& out) const override;
    // Reads the sender, then the fields.
    void Stream(btl::IBTLInStream& in) override;

    void SetDestination(std::int32_t dest) { m_dest = dest; }
    void SetRecipients(const CRecipients& recipients) {
        m_dest = -1;
        m_recipients = recipients;
    }
    std::int32_t GetSender() const { return m_sender; }

protected:
    virtual void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const {}
    virtual void ReadFields(btl::IBTLInStream& in) {}

private:
    CRecipients m_recipients;
    std::int32_t m_dest = -1;
    std::int32_t m_sender = -1;
};

class CIncorrectVersionMsg : public CBaseMsg {
public:
    explicit CIncorrectVersionMsg(std::uint16_t version = 0) : m_version(version) {}
    std::uint32_t GetMsgId() const override { return id_IncorrectVersion; }
    std::uint16_t GetVersion() const { return m_version; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::uint16_t m_version;
};

// Reads only the routing information of a message of any ID, to learn its sender; writes
// nothing.
class CRoutingInfoReaderMsg : public CBaseMsg {
public:
    std::uint32_t GetMsgId() const override { return id_PeerDisconnected; }
    void Stream(btl::IBTLOutStream&) const override {}
    using CBaseMsg::Stream;
};

// A message whose one field is a flag.
template <std::uint32_t Id>
class TFlagMsg : public CBaseMsg {
public:
    explicit TFlagMsg(bool flag = false) : m_flag(flag) {}
    std::uint32_t GetMsgId() const override { return Id; }
    bool GetFlag() const { return m_flag; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override {
        out.WriteBool(m_flag);
    }
    void ReadFields(btl::IBTLInStream& in) override { in.ReadBool(m_flag); }

private:
    bool m_flag;
};

using CHHandlerReadyMsg = TFlagMsg<id_HHandlerReady>;
using CStatusReadyMsg = TFlagMsg<id_StatusReady>;
using CSPHandlerReadyMsg = TFlagMsg<id_SPHandlerReady>;

// A message that only names a record: handler, record set and record.
class CRecordAddressMsg : public CBaseMsg {
public:
    CRecordAddressMsg() = default;
    CRecordAddressMsg(const std::string& handler, const std::string& recordSet,
                      const std::string& record)
        : m_handler(handler), m_recordSet(recordSet), m_record(record) {}
    const std::string& GetHandler() const { return m_handler; }
    const std::string& GetRecordSet() const { return m_recordSet; }
    const std::string& GetRecord() const { return m_record; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::string m_handler;
    std::string m_recordSet;
    std::string m_record;
};

template <std::uint32_t Id>
class TRecordRequestMsg : public CRecordAddressMsg {
public:
    using CRecordAddressMsg::CRecordAddressMsg;
    std::uint32_t GetMsgId() const override { return Id; }
};

using CRecordSourceRequestMsg = TRecordRequestMsg<id_RecordSourceRequest>;
using CRecordDestinationRequestMsg = TRecordRequestMsg<id_RecordDestinationRequest>;

template <std::uint32_t Id>
class TRecordDetailsMsg : public CRecordAddressMsg {
public:
    TRecordDetailsMsg() = default;
    TRecordDetailsMsg(const std::string& handler, const std::string& recordSet,
                      const std::string& record, const CRecordSourceMappingDetails& details)
        : CRecordAddressMsg(handler, recordSet, record), m_details(details) {}
    std::uint32_t GetMsgId() const override { return Id; }
    const CRecordSourceMappingDetails& GetDetails() const { return m_details; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const override {
        CRecordAddressMsg::WriteFields(out, frame);
        m_details.Stream(out);
    }
    void ReadFields(btl::IBTLInStream& in) override {
        CRecordAddressMsg::ReadFields(in);
        m_details.Stream(in);
    }

private:
    CRecordSourceMappingDetails m_details;
};

using CRecordSourceResponseMsg = TRecordDetailsMsg<id_RecordSourceResponse>;
using CRecordDestinationResponseMsg = TRecordDetailsMsg<id_RecordDestinationResponse>;

class CSubscribeRecordMsg : public CRecordAddressMsg {
public:
    CSubscribeRecordMsg() = default;
    CSubscribeRecordMsg(const std::string& handler, const std::string& recordSet,
                        const std::string& record, bool open)
        : CRecordAddressMsg(handler, recordSet, record), m_open(open) {}
    std::uint32_t GetMsgId() const override { return id_SubscribeRecord; }
    bool GetOpen() const { return m_open; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    bool m_open = false;
};

class CSubscriptionResponseMsg : public CRecordAddressMsg {
public:
    CSubscriptionResponseMsg() = default;
    CSubscriptionResponseMsg(const std::string& handler, const std::string& recordSet,
                             const std::string& record, bool open, bool success,
                             const std::string& message)
        : CRecordAddressMsg(handler, recordSet, record),
          m_open(open),
          m_success(success),
          m_message(message) {}
    std::uint32_t GetMsgId() const override { return id_SubscriptionResponse; }
    bool GetOpen() const { return m_open; }
    bool GetSuccess() const { return m_success; }
    const std::string& GetMessage() const { return m_message; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    bool m_open = false;
    bool m_success = false;
    std::string m_message;
};

class CStatusLogonMsg : public CBaseMsg {
public:
    CStatusLogonMsg() = default;
    explicit CStatusLogonMsg(const std::string& user) : m_user(user) {}
    std::uint32_t GetMsgId() const override { return id_StatusLogon; }
    const std::string& GetUser() const { return m_user; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::string m_user;
};

class CStatusChallengeResponseMsg : public CBaseMsg {
public:
    CStatusChallengeResponseMsg() = default;
    CStatusChallengeResponseMsg(std::int32_t challengeNumber, const std::string& user,
                                const std::string& response)
        : m_challengeNumber(challengeNumber), m_user(user), m_response(response) {}
    std::uint32_t GetMsgId() const override { return id_StatusChallengeResponse; }
    std::int32_t GetChallengeNumber() const { return m_challengeNumber; }
    const std::string& GetUser() const { return m_user; }
    const std::string& GetResponse() const { return m_response; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::int32_t m_challengeNumber = 0;
    std::string m_user;
    std::string m_response;
};

class CSPLogonChallengeMsg : public CBaseMsg {
public:
    CSPLogonChallengeMsg() = default;
    CSPLogonChallengeMsg(std::int32_t challengeNumber, const std::string& user,
                         const std::string& salt, const std::string& challenge)
        : m_challengeNumber(challengeNumber), m_user(user), m_salt(salt), m_challenge(challenge) {}
    std::uint32_t GetMsgId() const override { return id_SPLogonChallenge; }
    std::int32_t GetChallengeNumber() const { return m_challengeNumber; }
    const std::string& GetUser() const { return m_user; }
    const std::string& GetSalt() const { return m_salt; }
    const std::string& GetChallenge() const { return m_challenge; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::int32_t m_challengeNumber = 0;
    std::string m_user;
    std::string m_salt;
    std::string m_challenge;
};

class CSPLogonFailMsg : public CBaseMsg {
public:
    std::uint32_t GetMsgId() const override { return id_SPLogonFail; }
};

// A transaction message writes the caller's transaction (referred to, not copied) and reads
// into the codec's reading transaction.
class CHSendMsg : public CBaseMsg {
public:
    // For sending.
    CHSendMsg(CDataXactInfo::EXactType type, const CDataXact& xact, std::uint32_t startTime)
        : m_type(type), m_writeXact(&xact), m_startTime(startTime) {}
    // For reading into `xact`.
    explicit CHSendMsg(CDataXact& xact) : m_readXact(&xact) {}
    std::uint32_t GetMsgId() const override { return id_HSend; }
    CDataXactInfo::EXactType GetType() const { return m_type; }
    std::uint32_t GetStartTime() const { return m_startTime; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    CDataXactInfo::EXactType m_type = CDataXactInfo::type_NoTransaction;
    const CDataXact* m_writeXact = nullptr;
    CDataXact* m_readXact = nullptr;
    std::uint32_t m_startTime = 0;
};

class CSPSendMsg : public CBaseMsg {
public:
    CSPSendMsg(bool image, const CDataXact& xact) : m_image(image), m_writeXact(&xact) {}
    explicit CSPSendMsg(CDataXact& xact) : m_readXact(&xact) {}
    std::uint32_t GetMsgId() const override { return id_SPSend; }
    bool GetImage() const { return m_image; }

protected:
    void WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    bool m_image = false;
    const CDataXact* m_writeXact = nullptr;
    CDataXact* m_readXact = nullptr;
};

}  // namespace msgs
}  // namespace nvldata
