// The handler data link as a handler reads it from the Kernel: ready notices and routed data
// transactions, each transaction replayed into its trace text.

#include <PlexaroCore/HandlerDataCodec.h>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

class TraceSink : public nvldata::IHandlerDataSink {
public:
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override {}
    void OnHandlerReady(std::int32_t, bool) override {}
    void OnSend(std::int32_t, nvldata::CDataXactInfo::EXactType type,
                const nvldata::CDataXact& xact, std::uint32_t) override {
        nvldata::GetXactTypeName(type);
        nvldata::GetXactTraceText(xact);
    }
};

}  // namespace

PLEXARO_FUZZ_TARGET(handler_data) {
    plexaro::fuzz::QuietLogging();
    plexaro::testing::FakeIpcChannel channel;
    TraceSink sink;
    nvldata::CHandlerDataCodec codec(&channel.A(), &sink);
    plexaro::fuzz::FeedSideA(channel, data, size);
    return 0;
}
