#pragma once

// One end of the data fault-tolerance connection between the two input handlers of an Ovrel
// pair. The secondary listens for the connection and the primary connects to it (both through
// TClientConnectorOrAcceptor, which creates one endpoint per connection); the endpoint owns the
// connection's codec, logs every message sent and received at debug level, and passes what it
// receives to the data fault-tolerance manager (IFtolEndpointSink).
//
// The listening side takes its client only from the configured partner: a peer whose address
// is not one of the partner's addresses is closed with an error line and the side listens again.
//
// Send operations never throw: without a connection, or when writing fails, they log a warning
// and the message is lost (the manager sends its initial data again when the link returns).
//
// Threads: the handler's event-manager thread only.

#include <Brantel/BTLClientConnectorOrAcceptor.h>
#include <HandlerFrame/ClientEndpoint.h>
#include <HandlerFrame/FtolCodec.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovrel {

// What the data fault-tolerance manager receives from the connection.
class IFtolEndpointSink {
public:
    // The connection is up and the endpoint ready (always true).
    virtual void OnConnected(bool connected) = 0;
    virtual void OnWriteReady() = 0;
    virtual void CreateUpdateTag(TagDataPtr& tag) = 0;
    virtual void OnUpdateTag(const std::string& recordSet, const std::string& record,
                             const TagDataPtr& tag, std::int32_t sequence) = 0;
    virtual void OnFeedbackACK(const std::string& recordSet, const std::string& record,
                               std::int32_t sequence) = 0;
    virtual void OnFeedbackThrottle(const std::string& recordSet, const std::string& record,
                                    std::int32_t sequence) = 0;
    virtual void OnFeedbackNAK(const std::string& recordSet, const std::string& record,
                               std::int32_t sequence) = 0;
    virtual void OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) = 0;
    virtual void OnImageRequest(const std::string& recordSet, const std::string& record) = 0;
    virtual void OnImageClearRequest() = 0;

protected:
    ~IFtolEndpointSink() = default;
};

struct CFtolEndpointParams {
    IFtolEndpointSink* manager = nullptr;
    // True on the listening (secondary) side, which checks its peer.
    bool listening = false;
    // Dotted IPv4 addresses of the partner server; the listening side accepts no other peer.
    std::vector<std::string> partnerAddresses;
};

class CFtolEndpoint : public nvlhand::TClientEndpoint<CFtolCodec, IFtolCodecSink> {
public:
    using InitParams = CFtolEndpointParams;
    explicit CFtolEndpoint(const InitParams& params) : m_params(params) {}

    void OnWriteReady() override;
    void CreateUpdateTag(TagDataPtr& tag) override;
    void OnUpdateTag(const std::string& recordSet, const std::string& record, const TagDataPtr& tag,
                     std::int32_t sequence) override;
    void OnFeedbackACK(const std::string& recordSet, const std::string& record,
                       std::int32_t sequence) override;
    void OnFeedbackThrottle(const std::string& recordSet, const std::string& record,
                            std::int32_t sequence) override;
    void OnFeedbackNAK(const std::string& recordSet, const std::string& record,
                       std::int32_t sequence) override;
    void OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) override;
    void OnImageRequest(const std::string& recordSet, const std::string& record) override;
    void OnImageClearRequest() override;

    void SendUpdateTag(const std::string& recordSet, const std::string& record, const ITagData* tag,
                       std::int32_t sequence);
    void SendFeedbackACK(const std::string& recordSet, const std::string& record,
                         std::int32_t sequence);
    void SendFeedbackThrottle(const std::string& recordSet, const std::string& record,
                              std::int32_t sequence);
    void SendData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved);
    void SendImageRequest(const std::string& recordSet, const std::string& record);
    void SendImageClearRequest();

    bool IsInitialised() const { return m_bInitialised; }
    // Runs the codec's pull loop (the manager's queued output) when a codec exists.
    void TryToWrite();

    // Whether `remote` (a dotted address) is one of `partners`.
    static bool IsPartner(const std::string& remote, const std::vector<std::string>& partners);

protected:
    void OnInit() override;

private:
    template <class Send>
    void Send(const char* function, Send&& send);

    CFtolEndpointParams m_params;
    bool m_bInitialised = false;
};

using CFtolConnection = TClientConnectorOrAcceptor<CFtolEndpoint>;

// The name of the connection in its log lines.
inline constexpr const char* c_szFtolConnectionName = "Data fault-tolerant connection";

// The IPv4 addresses of a host name or dotted address; empty when it does not resolve.
std::vector<std::string> ResolvePartnerAddresses(const std::string& host);

}  // namespace ovrel
