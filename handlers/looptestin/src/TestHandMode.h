#pragma once

// The direction of the test handler: the last letter of its handler name ('I' input, 'O'
// output) decides; without a name that ends so, the fifth character of the file name it was
// started under does, as for the null handler ("TESTIHand", "TESTOHand").

#include <HandlerFrame/HandlerBase.h>

#include <cstdint>
#include <string>

namespace looptest {

inline std::string ProgramFileName(const std::string& programPath) {
    const std::size_t slash = programPath.find_last_of("/\\");
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

// eModeInput or eModeOutput.
inline std::int32_t DirectionFromNameAndProgram(const std::string& handlerName,
                                                const std::string& programPath) {
    if (!handlerName.empty()) {
        if (handlerName.back() == 'I') return nvlhand::CHandlerBase::eModeInput;
        if (handlerName.back() == 'O') return nvlhand::CHandlerBase::eModeOutput;
    }
    const std::string file = ProgramFileName(programPath);
    return file.size() > 4 && file[4] == 'I' ? nvlhand::CHandlerBase::eModeInput
                                             : nvlhand::CHandlerBase::eModeOutput;
}

}  // namespace looptest
