#pragma once

// Text operations on paths shared by the path and file-search helpers.

#include <string>
#include <string_view>

namespace btl::pathtext {

// The path with every '\' read as '/'.
std::string ToSlashes(std::string_view path);

// "." and ".." segments resolved and repeated separators folded, without touching the file
// system. An absolute path stays absolute (".." stops at the root); a relative one keeps the
// ".." segments it cannot resolve. A trailing '/' is kept.
std::string Normalise(const std::string& path);

// `name` appended to `folder` with exactly one '/' between (none when folder is empty).
std::string Append(const std::string& folder, const std::string& name);

bool HasWildcards(std::string_view pattern);

// '*' matches any run of characters, '?' exactly one; "*.*" matches every name. ASCII letters
// match without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace btl::pathtext
