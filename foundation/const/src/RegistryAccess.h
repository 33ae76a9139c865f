#pragma once

// Reads of the runtime parameters from the local machine hive. A missing key, a missing value
// or a value of another type leaves the caller's default; nothing is logged and nothing is
// thrown.

#include <string>

namespace nvlconst::detail {

// A string value (REG_SZ); an empty string is a value.
void ReadMachineString(const std::string& keyPath, const std::string& name, std::string& value);
// A DWORD value, non-zero meaning true.
void ReadMachineBool(const std::string& keyPath, const std::string& name, bool& value);

}  // namespace nvlconst::detail
