// A data transaction read from a peer's bytes, replayed into its trace text and written again.

#include <exception>

#include "Brantel/BTLBinaryStream.h"
#include "FuzzTarget.h"
#include "PlexaroCore/DataXact.h"
#include "PlexaroCore/RoutingFrame.h"

PLEXARO_FUZZ_TARGET(data_xact) {
    plexaro::fuzz::QuietLogging();
    nvldata::CDataXact xact;
    try {
        btl::BTLBinaryMemoryReader memory(data, size);
        btl::BTLBinaryInStream in(&memory);
        xact.Stream(in);
    } catch (const std::exception&) {
        // Refused: what was read before stays, and must replay as well.
    }
    nvldata::GetXactTraceText(xact);
    btl::BTLBinaryMemoryWriter written;
    btl::BTLBinaryOutStream out(&written);
    nvlipcrt::CRoutingFrame frame;
    xact.Stream(out, frame);
    return 0;
}
