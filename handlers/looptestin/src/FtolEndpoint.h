#pragma once

// The test handler's conversation on the fault-tolerance pipe between the two handlers of a
// fault-tolerant pair: on every handler timer tick each side sends one CTestFtolMsg naming its
// role and the local time, and each side logs every such message it receives
// ("CFtolEndpoint: Received %s"). It proves the pipe (address, connection, reconnection,
// framing) without any data model traffic.
//
// Wire form: one frame of the framed message driver, message ID 7777, whose body is the text
// length (32 bits, little-endian) and the text's bytes.
//
// The side that listens (the secondary) takes a client only from the partner server named in
// the fault-tolerance settings; any other peer is refused with an error line and the pipe
// listens again.
//
// Threads: the handler's event-loop thread only.

#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLPersist.h>
#include <HandlerFrame/ClientEndpoint.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace looptest {

class CTestFtolMsg : public btl::IBTLIpcMsg {
public:
    static constexpr std::uint32_t c_msgId = 7777;

    CTestFtolMsg() = default;
    explicit CTestFtolMsg(std::string text) : m_text(std::move(text)) {}

    std::uint32_t GetMsgId() const override { return c_msgId; }
    void Stream(btl::IBTLOutStream& out) const override;
    // The length is checked against the body's remaining bytes before anything is allocated;
    // a short body throws btl::BTLBufferUnderrunException (the driver then drops the link).
    void Stream(btl::IBTLInStream& in) override;

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

class ITestCodecSink {
public:
    virtual void OnClosed() = 0;
    virtual void OnTestMsg(const std::string& text) = 0;

protected:
    ~ITestCodecSink() = default;
};

// The pipe's codec: owns the framed driver over the link, delivers ID 7777 to its sink and
// ignores every other ID (the driver skips the unread body).
class CTestCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    CTestCodec(btl::IBTLIpcIO* io, ITestCodecSink* sink);
    CTestCodec(const CTestCodec&) = delete;
    CTestCodec& operator=(const CTestCodec&) = delete;

    void Write(const CTestFtolMsg& message) { m_driver.WriteMsg(message); }
    btl::IBTLIpcIO* GetIpcIO() { return m_driver.GetIpcIO(); }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    ITestCodecSink* m_sink;
    btl::BTLIpcMsgDriverEx m_driver;
};

struct CFtolEndpointParams {
    bool primary = false;
    // Dotted IPv4 addresses a listening side accepts; an empty list accepts nobody.
    std::vector<std::string> partnerAddresses;
};

class CFtolEndpoint : public nvlhand::TClientEndpoint<CTestCodec, ITestCodecSink> {
public:
    using InitParams = CFtolEndpointParams;
    explicit CFtolEndpoint(const InitParams& params) : m_params(params) {}

    void OnTestMsg(const std::string& text) override;
    // Sends "Message from primary|secondary at hh:mm:ss"; a failure is one warning.
    void OnTimer() override;
    // On the listening side, refuses a peer that is not the partner server.
    void OnInit() override;

    // Whether `remote` (a dotted address) is one of `partners`.
    static bool IsPartner(const std::string& remote, const std::vector<std::string>& partners);

private:
    CFtolEndpointParams m_params;
};

// The IPv4 addresses of a host name (or a dotted address); empty when it does not resolve.
std::vector<std::string> ResolveIPv4(const std::string& host);

}  // namespace looptest
