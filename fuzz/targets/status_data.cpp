// The status data link (record subscriptions, logons, record source and destination lookups,
// data transactions to status consumers) at either end: the first input byte picks the
// provider's codec (even) or the consumer's (odd); the rest are the messages it reads.

#include <PlexaroCore/StatusDataCodecs.h>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

using namespace nvldata;

class ProviderSink : public IStatusProviderDataSink {
public:
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override {}
    void OnStatusReady(std::int32_t, bool) override {}
    void OnStatusLogon(std::int32_t, const std::string&) override {}
    void OnResponseToChallenge(std::int32_t, std::int32_t, const std::string&,
                               const std::string&) override {}
    void OnSubscribeRecord(std::int32_t, const std::string&, const std::string&,
                           const std::string&, bool) override {}
    void OnRecordSourceRequest(std::int32_t, const std::string&, const std::string&,
                               const std::string&) override {}
    void OnRecordDestinationRequest(std::int32_t, const std::string&, const std::string&,
                                    const std::string&) override {}
};

class ConsumerSink : public IStatusConsumerDataSink {
public:
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override {}
    void OnHandlerReady(std::int32_t, bool) override {}
    void OnLogonChallenge(std::int32_t, std::int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonFail(std::int32_t) override {}
    void OnSend(std::int32_t, bool, const CDataXact& xact) override { GetXactTraceText(xact); }
    void OnSubscriptionResponse(std::int32_t, const std::string&, const std::string&,
                                const std::string&, bool, bool, const std::string&) override {}
    void OnRecordSourceResponse(std::int32_t, const std::string&, const std::string&,
                                const std::string&, const CRecordSourceMappingDetails&) override {}
    void OnRecordDestinationResponse(std::int32_t, const std::string&, const std::string&,
                                     const std::string&,
                                     const CRecordSourceMappingDetails&) override {}
};

}  // namespace

PLEXARO_FUZZ_TARGET(status_data) {
    plexaro::fuzz::QuietLogging();
    if (size == 0) return 0;
    plexaro::testing::FakeIpcChannel channel;
    if (data[0] % 2 == 0) {
        ProviderSink sink;
        nvldata::CStatusProviderDataCodec codec(&channel.A(), &sink);
        plexaro::fuzz::FeedSideA(channel, data + 1, size - 1);
    } else {
        ConsumerSink sink;
        nvldata::CStatusConsumerDataCodec codec(&channel.A(), &sink);
        plexaro::fuzz::FeedSideA(channel, data + 1, size - 1);
    }
    return 0;
}
