#pragma once

// Hands a file to a process that picks files up from a folder and removes them: the lines are
// written beside the target, renamed into place in one step (so the reader never sees half a
// file) and the call waits, bounded, until the reader has taken it.

#include <filesystem>
#include <string>
#include <vector>

namespace plexaro::testing {

// Writes `lines` (each ended by a newline) to `path` as above; true once the file has gone,
// false when it is still there after four seconds (stretched by the test time scale).
bool DropFile(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace plexaro::testing
