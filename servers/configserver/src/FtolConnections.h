#pragma once

// The link between the two Configuration Servers of a fault-tolerant pair. The secondary
// listens (CConfigFtolConnections) and accepts only its configured partner's address; the
// primary connects (CConfigServerFtolConnector, FtolEndpoint.h). Whichever end a message
// arrives at, CConfigServerFtolSinkImpl turns it into a work item for a configuration thread
// or into a log line; nothing is answered on the link's own thread except the request for the
// active configuration that a backup sends when the link comes up.
//
// The accepted connection becomes the partner connection of CServerState, through which the
// configuration threads send; it is cleared when the link closes or the connection goes.

#include <PlexaroCore/ConfigServerPairCodecs.h>

#include <string>

#include "MessageServer.h"

// The handling of every partner message, for one call on the codec that received it.
// Runs on the thread of the link.
class CConfigServerFtolSinkImpl : public nvlcfg::IConfigServerFtolSink {
public:
    explicit CConfigServerFtolSinkImpl(nvlcfg::CConfigServerFtolCodec* codec) : codec_(codec) {}
    virtual ~CConfigServerFtolSinkImpl() = default;

    // A new link: logs it and, when this server is the backup, asks the partner at once for
    // its active configuration.
    static void AnnounceConnection(nvlcfg::CConfigServerFtolCodec& codec);

    void OnRequestActiveConfig() override;
    void OnActiveConfiguration(int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                               const std::string& text) override;
    void OnAckActiveConfiguration(int32_t requestId) override;
    void OnNakActiveConfiguration(int32_t requestId, const std::string& reason) override;
    void OnScheduledConfiguration(int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                  int64_t applyTime, const std::string& text,
                                  bool noScheduled) override;
    void OnFtolRequestServerInfo(const std::string& identity) override;
    void OnFtolServerInfo(const std::string& identity) override;
    void OnFtolAckServerInfo() override;
    void OnClosed() override {}

private:
    nvlcfg::CConfigServerFtolCodec* codec_;
};

// One accepted link from the partner. Hands every message to CConfigServerFtolSinkImpl with
// its own codec; the close is handled by the server (OnConnectionClosed).
class CConfigFtolConnection : public nvlcfg::TClientConnection<nvlcfg::CConfigServerFtolCodec>,
                              public nvlcfg::IConfigServerFtolSink {
public:
    // `io` is owned from now on.
    explicit CConfigFtolConnection(btl::IBTLIpcIO* io);
    // Makes sure the server state no longer refers to this connection.
    ~CConfigFtolConnection() override;

    void OnRequestActiveConfig() override;
    void OnActiveConfiguration(int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                               const std::string& text) override;
    void OnAckActiveConfiguration(int32_t requestId) override;
    void OnNakActiveConfiguration(int32_t requestId, const std::string& reason) override;
    void OnScheduledConfiguration(int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                  int64_t applyTime, const std::string& text,
                                  bool noScheduled) override;
    void OnFtolRequestServerInfo(const std::string& identity) override;
    void OnFtolServerInfo(const std::string& identity) override;
    void OnFtolAckServerInfo() override;
    void OnClosed() override {}
};

// The secondary's listening server for the partner link (thread "CConfigFtolConnections").
class CConfigFtolConnections : public nvlcfg::CMessageServerBase {
public:
    // `partnerHost`: the only host (name or IPv4 address) whose connections are accepted.
    explicit CConfigFtolConnections(std::string partnerHost);
    ~CConfigFtolConnections() override;

protected:
    // Null, with the connection closed and an error line, when the peer is not the partner.
    std::unique_ptr<nvlcfg::IClientConnection> CreateConnection(btl::IBTLIpcIO* io) override;
    void OnConnectionClosed(nvlcfg::IClientConnection& connection) override;

private:
    std::string partnerHost_;
};
