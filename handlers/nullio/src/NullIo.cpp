// NullIo: the null handler. It runs the handler framework's whole life cycle (configuration,
// Kernel links, activation, status, stop) and adds nothing of its own, so that a configuration
// can hold a handler that must exist and run without a source or destination. One program
// serves the input class "NULLI" and the output class "NULLO"; the name it was started under
// decides which.

#include <Brantel/BTLLogging.h>
#include <Brantel/ExitCodes.h>
#include <HandlerFrame/HandlerBase.h>

#include <exception>

#include "NullIoMode.h"

namespace {

class CNullIo : public nvlhand::CHandlerBase {
public:
    explicit CNullIo(std::int32_t mode) : CHandlerBase(mode) {}

    // Nothing to wind down: the stop is acknowledged at once, whatever time is allowed.
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::int32_t mode = nullio::ModeFromProgramPath(argc > 0 ? argv[0] : "");
    try {
        CNullIo handler(mode);
        return handler.Run();
    } catch (const std::exception& error) {
        // The framework could not even be built: nothing of the run has begun.
        btl::LogFatal("Handler terminated due to unhandled exception: %s", error.what());
        return btl::kExitFatal;
    }
}
