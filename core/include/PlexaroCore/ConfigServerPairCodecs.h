#pragma once

// The links of the Configuration Server with its fault-tolerant partner (the pair link, one
// CConfigServerFtolCodec at each end) and with the System Manager (the shell link:
// CConfigServerShellCodec on the Configuration Server, CShellConfigServerCodec on the System
// Manager).
//
// Unlike the editor and subscription links, an unknown message ID ends the connection: the
// codec logs an error ("Unexpected message ID [%d] in ...") and closes it; no answer is sent.
// Requests draw their IDs from the process-wide counter. See ConfigCodecBase.h for threads and
// bad input. A transaction handed over in a std::unique_ptr may be moved out by the sink and
// kept; what is left is deleted after the call.
//
// Who may connect: the pair link accepts only the configured partner. The accepting side calls
// AcceptFromPartner on each accepted connection and builds the codec only when it passes;
// a connection from any other address is closed before any sink hears of it.

#include <PlexaroCore/ConfigCodecBase.h>
#include <PlexaroCore/ConfigXact.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {

class IConfigServerFtolSink {
public:
    virtual void OnRequestActiveConfig() = 0;
    virtual void OnActiveConfiguration(std::int32_t requestId, std::unique_ptr<CConfigXact>& xact,
                                       const std::string& text) = 0;
    virtual void OnAckActiveConfiguration(std::int32_t requestId) = 0;
    virtual void OnNakActiveConfiguration(std::int32_t requestId, const std::string& reason) = 0;
    virtual void OnScheduledConfiguration(std::int32_t requestId,
                                          std::unique_ptr<CConfigXact>& xact,
                                          std::int64_t applyTime, const std::string& text,
                                          bool noScheduled) = 0;
    virtual void OnFtolRequestServerInfo(const std::string& identity) = 0;
    virtual void OnFtolServerInfo(const std::string& identity) = 0;
    virtual void OnFtolAckServerInfo() = 0;
    virtual void OnClosed() = 0;

protected:
    ~IConfigServerFtolSink() = default;
};

class IConfigServerShellSink {
public:
    virtual void OnAckKernelRestart(std::int32_t requestId) = 0;
    virtual void OnNakKernelRestart(std::int32_t requestId, const std::string& reason) = 0;
    virtual void OnFtolStateChange(std::int32_t requestId, bool newState) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IConfigServerShellSink() = default;
};

class IShellConfigServerSink {
public:
    virtual void OnRequestKernelRestart(std::int32_t requestId, const std::string& reason) = 0;
    virtual void OnAckFtolStateChange(std::int32_t requestId) = 0;
    virtual void OnNakFtolStateChange(std::int32_t requestId, const std::string& reason) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IShellConfigServerSink() = default;
};

class CConfigServerFtolCodec : public CConfigCodecBase {
public:
    CConfigServerFtolCodec(btl::IBTLIpcIO* io, IConfigServerFtolSink* sink);

    // Whether an accepted connection comes from the configured partner (`partnerHost`, a name
    // or an IPv4 address, compared with every IPv4 address it resolves to). When it does not,
    // logs an error naming the peer and closes the connection; the caller then builds no codec.
    // A connection whose peer address cannot be read is refused the same way.
    static bool AcceptFromPartner(btl::IBTLIpcIO& io, const std::string& partnerHost);

    // A driver ping (value 0); the reply reaches no sink.
    void SendPing();
    void RequestActiveConfig();
    std::int32_t SendActiveConfiguration(const CConfigXact& xact, const std::string& text);
    void AckActiveConfiguration(std::int32_t requestId);
    void NakActiveConfiguration(std::int32_t requestId, const std::string& reason);
    // A server without a scheduled configuration sends an empty transaction with the flag set.
    std::int32_t SendScheduledConfiguration(const CConfigXact& xact, std::int64_t applyTime,
                                            const std::string& text, bool noScheduled);
    void FtolRequestServerInfo(const std::string& identity);
    void FtolSendServerInfo(const std::string& identity);
    void FtolAckServerInfo();

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IConfigServerFtolSink* m_sink;
};

class CConfigServerShellCodec : public CConfigCodecBase {
public:
    CConfigServerShellCodec(btl::IBTLIpcIO* io, IConfigServerShellSink* sink);

    std::int32_t RequestKernelRestart(const std::string& reason);
    void AckFtolStateChange(std::int32_t requestId);
    void NakFtolStateChange(std::int32_t requestId, const std::string& reason);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IConfigServerShellSink* m_sink;
};

class CShellConfigServerCodec : public CConfigCodecBase {
public:
    CShellConfigServerCodec(btl::IBTLIpcIO* io, IShellConfigServerSink* sink);

    std::int32_t FtolStateChange(bool newState);
    void AckKernelRestart(std::int32_t requestId);
    void NakKernelRestart(std::int32_t requestId, const std::string& reason);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IShellConfigServerSink* m_sink;
};

}  // namespace nvlcfg
