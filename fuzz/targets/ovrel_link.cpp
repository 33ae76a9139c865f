// The Ovrel feedback link as a handler reads it from the Kernel: connects, ACKs, NAKs,
// throttles, contribution states, input and output status, incorrect-version notices and the
// Kernel's report that a peer handler is gone. Input and output handlers use the same codec.

#include <PlexaroCore/OvrelCodec.h>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

class NullSink : public ovrel::IOvrelResponseSink {
public:
    void OnReadyToWrite() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override {}
    void OnOvrelConnect(std::int32_t, bool) override {}
    void OnOvrelContributionState(std::int32_t, ovrel::EOutputHandlerState) override {}
    void OnOvrelACK(std::int32_t, const std::string&, std::int32_t, int, bool) override {}
    void OnOvrelThrottle(std::int32_t, const std::string&, std::int32_t, int, int, int, int,
                         int) override {}
    void OnOvrelNAK(std::int32_t, const std::string&, std::int32_t, int) override {}
    void OnOvrelInputStatus(std::int32_t, const ovrel::COvrelStatusData&, bool) override {}
    void OnOvrelOutputStatus(std::int32_t, const ovrel::COvrelStatusPage&) override {}
};

}  // namespace

PLEXARO_FUZZ_TARGET(ovrel_link) {
    plexaro::fuzz::QuietLogging();
    plexaro::testing::FakeIpcChannel channel;
    NullSink sink;
    ovrel::COvrelResponderCodec codec(&channel.A(), &sink);
    plexaro::fuzz::FeedSideA(channel, data, size);
    return 0;
}
