#pragma once

// The primary's end of the partner link: a client connector named
// "ConfigServerFtolCodecEndPoint" that keeps the link to the secondary up, with one
// CConfigServerFtolCodecEndPoint per established connection. The endpoint hands every message
// to CConfigServerFtolSinkImpl, announces each new link, pings the partner on the connector's
// periodic tick and publishes its codec to CServerState for the configuration threads.
//
// Threads: everything on the main thread, whose event manager runs the connector and its
// one-second housekeeping timer; the configuration threads only read the published codec.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroCore/ConfigServerPairCodecs.h>

#include <memory>
#include <string>

class CConfigServerFtolCodecEndPoint : public nvlcfg::IConfigServerFtolSink {
public:
    struct InitParams {};
    explicit CConfigServerFtolCodecEndPoint(InitParams) {}
    // Withdraws the codec from the server state.
    virtual ~CConfigServerFtolCodecEndPoint();
    CConfigServerFtolCodecEndPoint(const CConfigServerFtolCodecEndPoint&) = delete;
    CConfigServerFtolCodecEndPoint& operator=(const CConfigServerFtolCodecEndPoint&) = delete;

    // The connector's calls: a new open link, and its periodic tick while connected.
    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io);
    void TimerTick_() { OnTimer(); }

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
    // The link closed: the codec is withdrawn and the connector told.
    void OnClosed() override;

protected:
    // Sends a transport ping.
    virtual void OnTimer();
    // Announces the link.
    virtual void OnInit();

private:
    // Throws CClientConnectorDisconnectedException ("Codec not available") without a codec.
    nvlcfg::CConfigServerFtolCodec& Codec();

    IEndpointOwner* owner_ = nullptr;
    std::unique_ptr<nvlcfg::CConfigServerFtolCodec> codec_;
};

// Owns the connector and drives it from a one-second timer on the main event manager.
class CConfigServerFtolConnector : public btl::IBTLEventManagerSink {
public:
    static constexpr unsigned int c_reconnectMs = 10000;

    // Starts connecting to `address` (a TCP protocol address) at once. Throws the Brantel
    // timer exceptions when the timer cannot be made or armed.
    CConfigServerFtolConnector(btl::BTLEventManager& eventManager, const std::string& address);
    virtual ~CConfigServerFtolConnector();
    CConfigServerFtolConnector(const CConfigServerFtolConnector&) = delete;
    CConfigServerFtolConnector& operator=(const CConfigServerFtolConnector&) = delete;

    bool IsConnected() const { return connector_->IsConnected(); }
    // The housekeeping tick: reconnects when due, else lets the endpoint ping.
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

private:
    btl::BTLEventManager& eventManager_;
    btl::BTLWaitableTimer timer_;
    std::unique_ptr<TClientConnector<CConfigServerFtolCodecEndPoint>> connector_;
};
