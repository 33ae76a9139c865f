#pragma once

#include <string>

namespace btl::platform {

// The full file name of the running program (links resolved), or empty when it cannot be
// read. Stands in for the module file name of the process.
std::string GetProgramFilePath();

}  // namespace btl::platform
