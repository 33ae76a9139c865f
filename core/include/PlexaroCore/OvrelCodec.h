#pragma once

// The Ovrel feedback link codec. Every handler in Ovrel mode connects to the Kernel's feedback
// endpoint for its handler ID and wraps the link in an ovrel::COvrelResponderCodec; input and
// output handlers use the same codec. Sends address one peer handler (OvrelMsgs.h); received
// messages become calls of the handler's ovrel::IOvrelResponseSink, with the sender's handler ID
// that the Kernel put in front of the body.
//
// An ID the codec does not receive is answered with COvrelIncorrectVer (version 1) to its sender
// and the link stays open; a received incorrect-version message is only logged; ID 1 reports
// that a handler is gone. A message that does not decode throws out of the read notification:
// the driver logs it and drops the link. The codec keeps no state beyond its driver and sink,
// holds no lock and runs on the handler's event-loop thread.

#include <PlexaroCore/OvrelMsgs.h>

#include <Brantel/BTLIpcDriverTypes.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <cstdint>
#include <memory>
#include <string>

namespace btl {
class IBTLIpcIO;
}

namespace ovrel {

class IOvrelCodecBaseSink {
public:
    // The driver's write queue drained.
    virtual void OnReadyToWrite() = 0;
    // The Kernel reports that this handler is gone.
    virtual void OnPeerDisconnected(std::int32_t handlerId) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IOvrelCodecBaseSink() = default;
};

// Strings and status objects are valid during the call only.
class IOvrelResponseSink : public IOvrelCodecBaseSink {
public:
    virtual void OnOvrelConnect(std::int32_t sender, bool reply) = 0;
    virtual void OnOvrelContributionState(std::int32_t sender, EOutputHandlerState state) = 0;
    virtual void OnOvrelACK(std::int32_t sender, const std::string& record, std::int32_t sequence,
                            int value, bool flag) = 0;
    // The five values in the order SendThrottle took them.
    virtual void OnOvrelThrottle(std::int32_t sender, const std::string& record,
                                 std::int32_t sequence, int v1, int v2, int v3, int v4, int v5) = 0;
    virtual void OnOvrelNAK(std::int32_t sender, const std::string& record, std::int32_t sequence,
                            int code) = 0;
    virtual void OnOvrelInputStatus(std::int32_t sender, const COvrelStatusData& data,
                                    bool flag) = 0;
    virtual void OnOvrelOutputStatus(std::int32_t sender, const COvrelStatusPage& page) = 0;

protected:
    ~IOvrelResponseSink() = default;
};

class COvrelCodecBase : public btl::IBTLIpcMsgDriverExSink {
public:
    static constexpr std::size_t c_queueFigure = 16;

    COvrelCodecBase(btl::IBTLIpcIO* io, btl::BTLIpcMsgWriteMode mode, IOvrelCodecBaseSink* sink);
    COvrelCodecBase(const COvrelCodecBase&) = delete;
    COvrelCodecBase& operator=(const COvrelCodecBase&) = delete;
    ~COvrelCodecBase() override;

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

    btl::IBTLIpcIO* GetIpcIO() { return m_driver->GetIpcIO(); }
    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_driver; }
    // Writes out the driver's queued output now.
    void TryToWrite() { m_driver->WriteMsg(); }

protected:
    void Write(msgs::CBaseMsg& message, std::int32_t dest);

private:
    IOvrelCodecBaseSink* m_sink;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

class COvrelResponderCodec : public COvrelCodecBase {
public:
    COvrelResponderCodec(btl::IBTLIpcIO* io, IOvrelResponseSink* sink);

    void SendConnect(std::int32_t dest, bool reply);
    void SendContributionState(std::int32_t dest, EOutputHandlerState state);
    void SendACK(std::int32_t dest, const std::string& record, std::int32_t sequence, int value,
                 bool flag);
    void SendThrottle(std::int32_t dest, const std::string& record, std::int32_t sequence, int v1,
                      int v2, int v3, int v4, int v5);
    void SendNAK(std::int32_t dest, const std::string& record, std::int32_t sequence, int code);
    void SendStatusData(std::int32_t dest, const COvrelStatusData& data, bool flag);
    void SendStatusPage(std::int32_t dest, const COvrelStatusPage& page);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    IOvrelResponseSink* m_sink;
};

}  // namespace ovrel
