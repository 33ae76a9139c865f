#pragma once

// The XML Schema document against which every configuration file is validated, carried inside
// the library (no target namespace; elements qualified, attributes unqualified).

#include <string_view>

std::string_view ConfigFileSchema();
