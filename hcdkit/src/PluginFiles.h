#pragma once
// Finding plug-in files beside the running program.
#include <string>
#include <vector>

namespace hcdkit {

// The program's folder, ending in '/'.
std::string ProgramFolder();
// The names of the files in `folder` whose extension is `extension` (without the dot, any
// case), in byte order.
std::vector<std::string> ListPluginFiles(const std::string& folder, const std::string& extension);
// True when the file may be loaded: a regular file that only its owner may write. Otherwise
// logs a warning naming the file and the kind ("HCD", "TCD") and returns false.
bool IsLoadablePluginFile(const std::string& folder, const std::string& name, const char* kind);

}  // namespace hcdkit
