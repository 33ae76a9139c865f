// The configuration links as each side reads them: the Configuration Server's editor link
// (edits, logons, password and security updates from tools), the editor's side of it, the
// subscription link's provider and consumer sides (subscriptions; published images and
// updates), the partner link between the two servers and the shell links. The first byte of
// an input picks the side; the rest are its messages. The recording sinks replay every
// received transaction, so what a decoded transaction holds is walked too.

#include <PlexaroCoreTesting/ConfigLinkRecorders.h>

#include <memory>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

namespace cfg = nvlcfg;
namespace tst = nvlcfg::testing;

struct Sinks {
    tst::CRecordingServerSink server;
    tst::CRecordingEditorSink editor;
    tst::CRecordingProviderSink provider;
    tst::CRecordingConsumerSink consumer;
    tst::CRecordingFtolSink ftol;
    tst::CRecordingServerShellSink serverShell;
    tst::CRecordingShellSink shell;
};

std::unique_ptr<cfg::CConfigCodecBase> MakeCodec(std::uint8_t side, btl::IBTLIpcIO* io,
                                                 Sinks& sinks) {
    switch (side % 7) {
        case 0: return std::make_unique<cfg::CConfigServerCodec>(io, &sinks.server);
        case 1: return std::make_unique<cfg::CConfigEditorCodec>(io, &sinks.editor);
        case 2: return std::make_unique<cfg::CConfigProviderCodec>(io, &sinks.provider);
        case 3: return std::make_unique<cfg::CConfigConsumerCodec>(io, &sinks.consumer);
        case 4: return std::make_unique<cfg::CConfigServerFtolCodec>(io, &sinks.ftol);
        case 5: return std::make_unique<cfg::CConfigServerShellCodec>(io, &sinks.serverShell);
        default: return std::make_unique<cfg::CShellConfigServerCodec>(io, &sinks.shell);
    }
}

}  // namespace

PLEXARO_FUZZ_TARGET(config_link) {
    plexaro::fuzz::QuietLogging();
    if (size == 0) return 0;
    plexaro::testing::FakeIpcChannel channel;
    Sinks sinks;
    const std::unique_ptr<cfg::CConfigCodecBase> codec = MakeCodec(data[0], &channel.A(), sinks);
    plexaro::fuzz::FeedSideA(channel, data + 1, size - 1);
    return 0;
}
