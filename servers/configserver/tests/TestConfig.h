#pragma once

// The configuration the Configuration Server tests run with: an input handler "InB" (class
// TESTI) with record set "Quotes", an output handler "OutA" (TESTO) whose page-based record set
// "Pages" (page type 2) is fed by it, and a second output handler "OutC". It passes validation
// with the test plug-ins beside the test programs.

#include <PlexaroCore/Config.h>

#include <string>

namespace cfgsrvtest {

void BuildConfig(nvlcfg::CConfig& config);
// Writes BuildConfig's configuration to `path`; false when the store refuses it.
bool WriteActiveFile(const std::string& path);

}  // namespace cfgsrvtest
