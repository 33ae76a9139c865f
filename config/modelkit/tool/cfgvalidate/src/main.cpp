// cfgvalidate CFG.xml [--security]
//
// Loads a configuration file with the handler classes beside this program, validates it and
// prints one line per invalid item, then "Result: valid", "Result: warnings" or
// "Result: invalid". With --security only the users and groups are checked. Load messages and
// errors go to standard error. Exit code 0 valid, 1 valid with warnings, 2 invalid, 3 when the
// file cannot be loaded, 4 for bad usage.
#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/ConfigValidation.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroCore/Config.h>
#include <XmlConfigStore/XmlConfigStore.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <string>

#include "HcdLookup.h"

namespace {

constexpr int kLoadFailed = 3;
constexpr int kBadUsage = 4;

void ToStandardError(int level, int64_t, const char* text) {
    if (level <= btl::LOG_LEVEL_ERROR) std::fprintf(stderr, "Error: %s\n", text);
}

int Usage() {
    std::fprintf(stderr, "usage: cfgvalidate CFG.xml [--security]\n");
    return kBadUsage;
}

bool Load(const char* path, nvlcfg::CConfig& config, IHCDLookup& lookup) {
    CXmlConfigStore store;
    std::list<std::string> messages;
    bool ok = false;
    try {
        ok = store.XMLtoConfig(config, path, messages, &lookup);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: cannot read [%s]: %s\n", path, e.what());
        return false;
    }
    for (const std::string& message : messages)
        std::fprintf(stderr, "%s: %s\n", path, message.c_str());
    if (!ok) std::fprintf(stderr, "Error: [%s] is not a valid configuration file\n", path);
    SetHandlerTypes(&config);
    return ok;
}

int Run(int argc, char** argv) {
    if (argc != 2 && argc != 3) return Usage();
    const bool security = argc == 3;
    if (security && std::strcmp(argv[2], "--security") != 0) return Usage();
    CHcdManagerLookup lookup;
    nvlcfg::CConfig config;
    if (!Load(argv[1], config, lookup)) return kLoadFailed;

    CConfigValidation validation;
    const IConfigValidation::EValidationResult result = validation.Validate(&config, security);
    std::list<std::string> lines;
    validation.ValidationErrorsAsStringList(lines);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    static const char* const kResults[] = {"valid", "warnings", "invalid"};
    std::printf("Result: %s\n", kResults[result]);
    return static_cast<int>(result);
}

}  // namespace

int main(int argc, char** argv) {
    btl::InitializeLoggingDir("cfgvalidate", false, "", true, true);
    btl::SetLoggingProc(&ToStandardError);
    int rc = kLoadFailed;
    try {
        rc = Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        rc = kLoadFailed;
    }
    std::fflush(stdout);
    CHcdManager::DestroyInstance();
    btl::SetLoggingProc(nullptr);
    btl::ShutdownLogging();
    return rc;
}
