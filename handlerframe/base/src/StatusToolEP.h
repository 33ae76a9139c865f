#pragma once

// The endpoint of the "Kernel-StatusTool" link: Status Tool clients behind the Kernel log on
// (challenge and response against the installation's users; ability 8, view status, is
// needed), receive an image of the data model and its schema changes, watch single records
// and ask for the sources and destinations of a record. A refused client stays connected but
// every later request of it is ignored.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/ClientEndpoint.h>
#include <PlexaroCore/StatusDataCodecs.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CStatusToolEP final
    : public TClientEndpoint<nvldata::CStatusProviderDataCodec, nvldata::IStatusProviderDataSink> {
public:
    using InitParams = CHandlerBaseImpl*;
    explicit CStatusToolEP(CHandlerBaseImpl* handler) : m_handler(handler) {}

    void OnWriteMsg() override;
    void OnPeerDisconnected(std::int32_t client) override;
    void OnStatusReady(std::int32_t client, bool reply) override;
    void OnStatusLogon(std::int32_t client, const std::string& user) override;
    void OnResponseToChallenge(std::int32_t client, std::int32_t challengeId,
                               const std::string& user, const std::string& response) override;
    void OnSubscribeRecord(std::int32_t client, const std::string& handler,
                           const std::string& recordSet, const std::string& record,
                           bool subscribe) override;
    void OnRecordSourceRequest(std::int32_t client, const std::string& handler,
                               const std::string& recordSet, const std::string& record) override;
    void OnRecordDestinationRequest(std::int32_t client, const std::string& handler,
                                    const std::string& recordSet,
                                    const std::string& record) override;

    // Sends `xact` (not an image) to `recipients`; throws CClientConnectorDisconnectedException
    // without a codec, after logging the loss.
    void PushXact(const nvldata::CRecipients& recipients, const nvldata::CDataXact& xact);
    // Asks the driver for a write notice (the pull of watched records); nothing without a codec.
    void TryPull();
    bool IsAccepted(std::int32_t client) const { return m_accepted.count(client) != 0; }

protected:
    void OnInit() override;

private:
    CHandlerBaseImpl* m_handler;
    // Pending challenges by challenge identifier, with the client that was sent each.
    std::map<std::int32_t, std::pair<std::int32_t, std::string>> m_challenges;
    std::set<std::int32_t> m_accepted;
};

}  // namespace nvlhand::impl
