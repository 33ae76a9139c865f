#pragma once

// What one open BTLRegistryKey holds: the hive store, the key's path in it and its access.

#include <string>
#include <vector>

#include "Brantel/BTLRegistryKey.h"
#include "platform/RegistryStore.h"

namespace btl {

struct BTLRegistryHandle {
    platform::RegistryHive* hive = nullptr;
    std::vector<std::string> path;  // key names from the hive's root
    bool writable = false;
};

namespace platform {

// Appends printf-formatted text to a trace, when there is one.
void AppendTrace(std::string* trace, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
}  // namespace btl
