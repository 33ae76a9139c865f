// The link between the two instances of a fault-tolerant handler pair as either instance reads
// it: negotiate, its response, initiate failover and ping, and any other message ID skipped.

#include "HandlerFtolLink.h"

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

class NullSink : public nvlhand::impl::IHandlerFTOLSink,
                 public nvlhand::impl::CHandlerFTOLCodec::IClosedSink {
public:
    void OnHandlerFTOLInit() override {}
    void OnHandlerFTOLNegotiate() override {}
    void OnHandlerFTOLNegotiateResponse(bool, bool) override {}
    void OnHandlerFTOLInitiateFailover(bool) override {}
    void OnHandlerFTOLPing() override {}
    void OnCodecClosed() override {}
};

}  // namespace

PLEXARO_FUZZ_TARGET(handler_ftol) {
    plexaro::fuzz::QuietLogging();
    plexaro::testing::FakeIpcChannel channel;
    NullSink sink;
    nvlhand::impl::CHandlerFTOLCodec codec(&channel.A(), sink, sink);
    plexaro::fuzz::FeedSideA(channel, data, size);
    return 0;
}
