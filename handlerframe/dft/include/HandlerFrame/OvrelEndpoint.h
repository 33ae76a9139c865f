#pragma once

// The handler's end of the Ovrel feedback link to the Kernel, over which an input handler and
// the output handler that contributes its records exchange contribution feedback (contribution
// state, ACK, throttle ACK and NAK per record and sequence number, input status data and the
// output status page). The Kernel routes the link's messages by routing ID.
//
// The endpoint remembers its feedback peer: the first connect message sets it (a later one from
// another source changes nothing until the peer's disconnect notice clears it). Feedback from
// the peer goes to the handler (IOvrelFeedbackHost); feedback from any other source is dropped
// with an error line, at most 50 per kind and then none for 20 minutes. Sends other than the
// connect go to the peer, and without a peer nothing is sent.
//
// One endpoint per connection (TClientConnector "Kernel-Ovrel" creates them); a new connection
// starts without a peer. Sends throw CClientConnectorDisconnectedException ("Codec not
// available") before the link is up. Threads: the handler's event-manager thread only.

#include <HandlerFrame/ClientEndpoint.h>
#include <PlexaroCore/OvrelCodec.h>
#include <PlexaroCore/OvrelMsgs.h>

#include <cstdint>
#include <string>

namespace nvlhand::impl {

// What the handler base receives from its feedback link.
class IOvrelFeedbackHost {
public:
    // A connect from `source` (not an answer) made it the peer; an output handler answers.
    virtual void OnAsyncFeedbackConnect(std::int32_t source) = 0;
    virtual void OnOvrelPeerDisconnect(std::int32_t peer) = 0;
    virtual void OnOvrelContributionState(std::int32_t source,
                                          ovrel::EOutputHandlerState state) = 0;
    virtual void OnOvrelACKMessage(std::int32_t source, const std::string& record,
                                   std::int32_t sequence, int value, bool flag) = 0;
    virtual void OnOvrelThrottleMessage(std::int32_t source, const std::string& record,
                                        std::int32_t sequence, int v1, int v2, int v3, int v4,
                                        int v5) = 0;
    virtual void OnOvrelNAKMessage(std::int32_t source, const std::string& record,
                                   std::int32_t sequence, int code) = 0;
    virtual void OnOvrelInputStatusMessage(std::int32_t source, const ovrel::COvrelStatusData& data,
                                           bool flag) = 0;
    virtual void OnOvrelOutputStatusPage(std::int32_t source,
                                         const ovrel::COvrelStatusPage& page) = 0;

protected:
    ~IOvrelFeedbackHost() = default;
};

class COvrelEndpoint
    : public nvlhand::TClientEndpoint<ovrel::COvrelResponderCodec, ovrel::IOvrelResponseSink> {
public:
    using InitParams = IOvrelFeedbackHost*;
    static constexpr std::int32_t c_nNoPeer = -1;

    explicit COvrelEndpoint(IOvrelFeedbackHost* host) : m_pHost(host) {}

    void OnReadyToWrite() override {}
    void OnPeerDisconnected(std::int32_t handlerId) override;
    void OnOvrelConnect(std::int32_t sender, bool reply) override;
    void OnOvrelContributionState(std::int32_t sender, ovrel::EOutputHandlerState state) override;
    void OnOvrelACK(std::int32_t sender, const std::string& record, std::int32_t sequence,
                    int value, bool flag) override;
    void OnOvrelThrottle(std::int32_t sender, const std::string& record, std::int32_t sequence,
                         int v1, int v2, int v3, int v4, int v5) override;
    void OnOvrelNAK(std::int32_t sender, const std::string& record, std::int32_t sequence,
                    int code) override;
    void OnOvrelInputStatus(std::int32_t sender, const ovrel::COvrelStatusData& data,
                            bool flag) override;
    void OnOvrelOutputStatus(std::int32_t sender, const ovrel::COvrelStatusPage& page) override;

    void SendConnect(std::int32_t dest, bool reply);
    void SendContributionState(ovrel::EOutputHandlerState state);
    void SendACK(const std::string& record, std::int32_t sequence, int value, bool flag);
    void SendNAK(const std::string& record, std::int32_t sequence, int code);
    void SendThrottle(const std::string& record, std::int32_t sequence, int v1, int v2, int v3,
                      int v4, int v5);
    void SendStatusData(const ovrel::COvrelStatusData& data, bool flag);
    void SendStatusPage(const ovrel::COvrelStatusPage& page);

    std::int32_t GetPeer() const { return m_nPeer; }

private:
    IOvrelFeedbackHost* m_pHost;
    std::int32_t m_nPeer = c_nNoPeer;
};

}  // namespace nvlhand::impl
