#pragma once

// The direction of the null handler, read from the name it was started under: the Kernel starts
// a handler's program as "<class code>Hand", and the class codes "NULLI" and "NULLO" put the
// direction letter fifth.

#include <HandlerFrame/HandlerBase.h>

#include <cstdint>
#include <string>

namespace nullio {

// The file name part of `programPath` (after the last '/' or '\'; the whole text when it holds
// neither).
inline std::string ProgramFileName(const std::string& programPath) {
    const std::size_t slash = programPath.find_last_of("/\\");
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

// Input mode when the file name's fifth character is an upper-case 'I'; output mode otherwise
// (a lower-case 'i' and a name shorter than five characters included).
inline std::int32_t ModeFromProgramPath(const std::string& programPath) {
    const std::string name = ProgramFileName(programPath);
    return name.size() > 4 && name[4] == 'I' ? nvlhand::CHandlerBase::eModeInput
                                             : nvlhand::CHandlerBase::eModeOutput;
}

}  // namespace nullio
