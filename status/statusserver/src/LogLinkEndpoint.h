#pragma once

// One accepted logging link: a server process or handler program forwarding its log entries.
// Each entry is written into the Status Server's own log as "[<source>] <text>" at the level it
// was logged with; fatal and abort entries of others are written as errors (they end the
// process that logged them, never this one). Threads: the Status Server's main loop.

#include <Brantel/BTLEndpointAcceptors.h>
#include <PlexaroCore/LogMsg.h>

#include <memory>

namespace stssvr {

class CLogLinkEndpoint : public IServerEndpoint, public nvllog::ILogMonitorSink {
public:
    struct InitParams {};

    explicit CLogLinkEndpoint(InitParams) {}
    ~CLogLinkEndpoint() override;

    void Init_(IServerEndpointOwner* owner, btl::IBTLIpcIO* io);
    void OnTimer() {}

    void OnLogMsg(const char* source, std::int32_t level, std::int64_t time,
                  const char* text) override;
    void OnLogLinkClosed(btl::BTLIpcMsgDriverEx* driver) override;

    // Writes one forwarded entry into this process's log.
    static void WriteEntry(const char* source, std::int32_t level, const char* text);

private:
    IServerEndpointOwner* m_owner = nullptr;
    std::unique_ptr<nvllog::CLogMonitorCodec> m_codec;
    bool m_closed = false;
};

using CLogLinkAcceptor = TMultiClientAcceptor<CLogLinkEndpoint>;

}  // namespace stssvr
