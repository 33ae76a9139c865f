// The logging link as its receivers read it: a log subscriber's codec taking whole log
// messages, and the Status Server reading the level, time and source from the start of a
// received body without building the message (a short body or a malformed routing frame
// throws the link error there). An even first byte picks the subscriber, whose input is a run
// of messages; an odd one hands the rest to the header reader as one body.

#include <PlexaroCore/LogMsg.h>

#include <Brantel/BTLException.h>

#include <string>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

class NullSink : public nvllog::ILogMonitorSink {
public:
    void OnLogMsg(const char*, std::int32_t, std::int64_t, const char*) override {}
    void OnLogLinkClosed(btl::BTLIpcMsgDriverEx*) override {}
};

}  // namespace

PLEXARO_FUZZ_TARGET(log_link) {
    plexaro::fuzz::QuietLogging();
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        plexaro::testing::FakeIpcChannel channel;
        NullSink sink;
        nvllog::CLogMonitorCodec codec(&channel.A(), &sink);
        plexaro::fuzz::FeedSideA(channel, data + 1, size - 1);
        return 0;
    }
    std::int32_t level = 0;
    std::int64_t time = 0;
    std::string source;
    try {
        nvllog::CLogRouterCodec::DecodeLogMsgHdr(data + 1, size - 1, level, time, source);
    } catch (const btl::BTLIPCException&) {
    }
    return 0;
}
