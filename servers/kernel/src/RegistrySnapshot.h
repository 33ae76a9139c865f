#pragma once

// The registry snapshot written to the log at start: the system's identity (uname and
// os-release, where Windows had its version key) and the product's base key with every sub-key,
// each as one Info entry taken as plain text.

#include <string>

// Appends the dump of `keyPath` (below the local machine hive) under `title`, with all sub-keys
// when `subkeys`. A key that cannot be opened or listed is logged as a warning and skipped.
void DumpRegistryKey(std::string& out, const std::string& title, const std::string& keyPath,
                     bool subkeys);
// The system's identity in the layout of a key dump.
std::string DumpSystemIdentity();
// Logs both dumps.
void LogRegistrySnapshot();
