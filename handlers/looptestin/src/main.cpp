// LoopTestIn: the test handler program, started as "TESTIHand" or "TESTOHand".

#include <string>

#include "TestHand.h"
#include "TestHandMode.h"

int main(int argc, char** argv) {
    const std::string name = argc > 2 ? argv[2] : "";
    const std::int32_t mode = looptest::DirectionFromNameAndProgram(name, argc > 0 ? argv[0] : "");
    looptest::CTESTHand handler(mode);
    return handler.Run();
}
