// LoopTestIn: the test handler program, started as "TESTIHand" or "TESTOHand".

#include <Brantel/BTLLogging.h>
#include <Brantel/ExitCodes.h>

#include <exception>
#include <string>

#include "TestHand.h"
#include "TestHandMode.h"

int main(int argc, char** argv) {
    const std::string name = argc > 2 ? argv[2] : "";
    const std::int32_t mode = looptest::DirectionFromNameAndProgram(name, argc > 0 ? argv[0] : "");
    try {
        looptest::CTESTHand handler(mode);
        return handler.Run();
    } catch (const std::exception& error) {
        // The handler could not even be built (its timer, say): nothing of the run has begun.
        btl::LogFatal("Handler terminated due to unhandled exception: %s", error.what());
        return btl::kExitFatal;
    }
}
