// PlexaroConfigServer: initialises the Configuration Server and runs it until the stop event
// or the quit request (SIGTERM).

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLSignalWatch.h>

#include <signal.h>

#include "ConfigService.h"

namespace {

// A failed initialisation: the supervisor does not start the process again.
constexpr int c_exitInitialisationFailed = 128;

}  // namespace

int main() {
    // Read through a signalfd by the main loop; blocked before any thread starts.
    btl::BlockProcessSignals({SIGTERM, SIGPIPE});

    CConfigService& service = CConfigService::Instance();
    if (!service.ServiceInitialise()) return c_exitInitialisationFailed;

    btl::BTLEvent stopEvent;
    stopEvent.Create(true, false, nullptr);
    service.MainLoop(stopEvent);
    return 0;
}
