#pragma once

// The messages of the Ovrel feedback link between an Ovrel input handler and its output handler,
// through the Kernel (namespace ovrel::msgs). Each is written as a framed body (RoutingFrame.h)
// to its one destination handler and read from a delivered body: the sender's handler ID, then
// the fields.
//
//   ID     class                      fields
//   0      COvrelIncorrectVer         protocol version (2 bytes, always 1)
//   1      (CRoutingInfoReaderMsg)    none: the Kernel reports that the handler is gone
//   65552  COvrelConnectMsg           reply (flag)
//   65553  CACKMsg                    record; sequence number (4); ACK value (4); ACK (flag)
//   65554  CThrottleMsg               record; sequence number (4); the five values in the order
//                                     first, second, fourth, fifth, third (4 each)
//   65555  CNAKMsg                    record; sequence number (4); NAK code (4)
//   65556  COvrelContributionState    EOutputHandlerState (4)
//   65557  COvrelInputStatus          COvrelStatusData; flag
//   65558  COvrelOutputStatus         COvrelStatusPage
//
// A flag is one byte, a string a 4-byte length and its bytes. A short body throws
// btl::BTLBufferUnderrunException; counts are checked against the bytes left first.

#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvlipcrt {
class CRoutingFrame;
}

namespace ovrel {

inline constexpr std::uint16_t c_ovrelProtocolVersion = 1;

// The output handler's contribution state; further values belong to the handlers.
enum EOutputHandlerState : std::int32_t {
    eNotContributing = 0,
    eContributing = 1,
    eStopRequested = 3,
};

// An input handler's status: a name and six counters whose meaning is the sender's.
class COvrelStatusData : public btl::IBTLPersist {
public:
    COvrelStatusData() = default;
    COvrelStatusData(const COvrelStatusData&) = default;
    COvrelStatusData& operator=(const COvrelStatusData&) = default;
    ~COvrelStatusData() = default;

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    std::string name;
    std::uint64_t counters[6] = {};
};

// The lines of an output handler's status page: a count (8 bytes) and each line.
class COvrelStatusPage : public btl::IBTLPersist {
public:
    COvrelStatusPage() = default;
    COvrelStatusPage(const COvrelStatusPage&) = default;
    COvrelStatusPage& operator=(const COvrelStatusPage&) = default;
    ~COvrelStatusPage() = default;

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    std::vector<std::string> lines;
};

namespace msgs {

enum EOvrelMsgId : std::uint32_t {
    id_IncorrectVer = 0,
    id_PeerDisconnected = 1,
    id_Connect = 0x10010,
    id_ACK = 0x10011,
    id_Throttle = 0x10012,
    id_NAK = 0x10013,
    id_ContributionState = 0x10014,
    id_InputStatus = 0x10015,
    id_OutputStatus = 0x10016,
};

class CBaseMsg : public btl::IBTLIpcMsg {
public:
    CBaseMsg() = default;
    CBaseMsg(const CBaseMsg&) = delete;
    CBaseMsg& operator=(const CBaseMsg&) = delete;
    virtual ~CBaseMsg() = default;

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    void SetDestination(std::int32_t dest) { m_dest = dest; }
    std::int32_t GetSender() const { return m_sender; }

protected:
    virtual void WriteFields(btl::IBTLOutStream& out) const {}
    virtual void ReadFields(btl::IBTLInStream& in) {}

private:
    std::int32_t m_dest = -1;
    std::int32_t m_sender = -1;
};

class COvrelIncorrectVer : public CBaseMsg {
public:
    explicit COvrelIncorrectVer(std::uint16_t version = c_ovrelProtocolVersion)
        : m_version(version) {}
    std::uint32_t GetMsgId() const override { return id_IncorrectVer; }
    std::uint16_t GetVersion() const { return m_version; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override { out.WriteUShort(m_version); }
    void ReadFields(btl::IBTLInStream& in) override { in.ReadUShort(m_version); }

private:
    std::uint16_t m_version;
};

// Reads only the routing information of a message, to learn its sender.
class CRoutingInfoReaderMsg : public CBaseMsg {
public:
    std::uint32_t GetMsgId() const override { return id_PeerDisconnected; }
};

class COvrelConnectMsg : public CBaseMsg {
public:
    explicit COvrelConnectMsg(bool reply = false) : m_reply(reply) {}
    std::uint32_t GetMsgId() const override { return id_Connect; }
    bool GetReply() const { return m_reply; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override { out.WriteBool(m_reply); }
    void ReadFields(btl::IBTLInStream& in) override { in.ReadBool(m_reply); }

private:
    bool m_reply;
};

// The record and sequence number that a feedback message is about.
class CBaseResponseMsg : public CBaseMsg {
public:
    const std::string& GetRecord() const { return m_record; }
    std::int32_t GetSequence() const { return m_sequence; }

protected:
    CBaseResponseMsg() = default;
    CBaseResponseMsg(const std::string& record, std::int32_t sequence)
        : m_record(record), m_sequence(sequence) {}
    void WriteFields(btl::IBTLOutStream& out) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::string m_record;
    std::int32_t m_sequence = -1;
};

class CACKMsg : public CBaseResponseMsg {
public:
    CACKMsg() = default;
    CACKMsg(const std::string& record, std::int32_t sequence, std::int32_t value, bool flag)
        : CBaseResponseMsg(record, sequence), m_value(value), m_flag(flag) {}
    std::uint32_t GetMsgId() const override { return id_ACK; }
    std::int32_t GetValue() const { return m_value; }
    bool GetFlag() const { return m_flag; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::int32_t m_value = 0;
    bool m_flag = false;
};

class CThrottleMsg : public CBaseResponseMsg {
public:
    CThrottleMsg() = default;
    // The values in the order SendThrottle takes them.
    CThrottleMsg(const std::string& record, std::int32_t sequence, const std::int32_t (&values)[5])
        : CBaseResponseMsg(record, sequence) {
        for (int k = 0; k < 5; ++k) m_values[k] = values[k];
    }
    std::uint32_t GetMsgId() const override { return id_Throttle; }
    std::int32_t GetValue(int index) const { return m_values[index]; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::int32_t m_values[5] = {};
};

class CNAKMsg : public CBaseResponseMsg {
public:
    CNAKMsg() = default;
    CNAKMsg(const std::string& record, std::int32_t sequence, std::int32_t code)
        : CBaseResponseMsg(record, sequence), m_code(code) {}
    std::uint32_t GetMsgId() const override { return id_NAK; }
    std::int32_t GetCode() const { return m_code; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override;
    void ReadFields(btl::IBTLInStream& in) override;

private:
    std::int32_t m_code = 0;
};

class COvrelContributionState : public CBaseMsg {
public:
    explicit COvrelContributionState(EOutputHandlerState state = eNotContributing)
        : m_state(state) {}
    std::uint32_t GetMsgId() const override { return id_ContributionState; }
    EOutputHandlerState GetState() const { return m_state; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override { out.WriteInt(m_state); }
    void ReadFields(btl::IBTLInStream& in) override {
        std::int32_t state = 0;
        in.ReadInt(state);
        m_state = static_cast<EOutputHandlerState>(state);
    }

private:
    EOutputHandlerState m_state;
};

class COvrelInputStatus : public CBaseMsg {
public:
    COvrelInputStatus() = default;
    COvrelInputStatus(const COvrelStatusData& data, bool flag) : m_data(data), m_flag(flag) {}
    std::uint32_t GetMsgId() const override { return id_InputStatus; }
    const COvrelStatusData& GetData() const { return m_data; }
    bool GetFlag() const { return m_flag; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override {
        m_data.Stream(out);
        out.WriteBool(m_flag);
    }
    void ReadFields(btl::IBTLInStream& in) override {
        m_data.Stream(in);
        in.ReadBool(m_flag);
    }

private:
    COvrelStatusData m_data;
    bool m_flag = false;
};

class COvrelOutputStatus : public CBaseMsg {
public:
    COvrelOutputStatus() = default;
    explicit COvrelOutputStatus(const COvrelStatusPage& page) : m_page(page) {}
    std::uint32_t GetMsgId() const override { return id_OutputStatus; }
    const COvrelStatusPage& GetPage() const { return m_page; }

protected:
    void WriteFields(btl::IBTLOutStream& out) const override { m_page.Stream(out); }
    void ReadFields(btl::IBTLInStream& in) override { m_page.Stream(in); }

private:
    COvrelStatusPage m_page;
};

}  // namespace msgs
}  // namespace ovrel
