// cfgdiff OLD.xml NEW.xml [--mode compare|handler|config]
//
// Loads two configuration files with the handler classes beside this program and compares
// them: prints whether they are equal, whether the server must restart, the handlers to
// restart and, by mode, the per-handler transactions (handler) or the one transaction that
// turns OLD into NEW (config, the default), in the transaction text form. Load messages and
// errors go to standard error. Exit code 0, 1 when a file cannot be loaded, 2 for bad usage.
#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/CompareConfigurations.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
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

void ToStandardError(int level, int64_t, const char* text) {
    if (level <= btl::LOG_LEVEL_ERROR) std::fprintf(stderr, "Error: %s\n", text);
}

int Usage() {
    std::fprintf(stderr, "usage: cfgdiff OLD.xml NEW.xml [--mode compare|handler|config]\n");
    return 2;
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
    for (const std::string& message : messages) std::fprintf(stderr, "%s: %s\n", path, message.c_str());
    if (!ok) std::fprintf(stderr, "Error: [%s] is not a valid configuration file\n", path);
    SetHandlerTypes(&config);
    return ok;
}

void PrintXact(const nvlcfg::CConfigXact& xact) {
    std::string text;
    nvlcfg::CConfigXact::ToString(xact, text);
    std::fputs(text.c_str(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
}

int Run(int argc, char** argv) {
    if (argc != 3 && argc != 5) return Usage();
    CCompareConfigurations::EMode mode = CCompareConfigurations::ConfigXact;
    if (argc == 5) {
        if (std::strcmp(argv[3], "--mode") != 0) return Usage();
        if (std::strcmp(argv[4], "compare") == 0)
            mode = CCompareConfigurations::CompareOnly;
        else if (std::strcmp(argv[4], "handler") == 0)
            mode = CCompareConfigurations::HandlerXacts;
        else if (std::strcmp(argv[4], "config") != 0)
            return Usage();
    }
    CHcdManagerLookup lookup;
    nvlcfg::CConfig before;
    nvlcfg::CConfig after;
    if (!Load(argv[1], before, lookup) || !Load(argv[2], after, lookup)) return 1;

    CCompareConfigurations comparer(mode, true);
    nvlcfg::CConfigXact xact;
    comparer.CompareConfigurations(&before, &after,
                                   mode == CCompareConfigurations::ConfigXact ? &xact : nullptr);
    std::printf("Equal: %s\n", comparer.ConfigurationsAreEqual() ? "yes" : "no");
    std::printf("Server restart: %s\n", comparer.IsServerRestartRequired() ? "yes" : "no");
    std::string restarts;
    for (const std::string& name : comparer.GetHandlerRestarts())
        restarts += (restarts.empty() ? "" : ", ") + name;
    std::printf("Restart handlers: %s\n", restarts.empty() ? "none" : restarts.c_str());
    if (mode == CCompareConfigurations::ConfigXact) {
        std::printf("Transaction:\n");
        PrintXact(xact);
    } else if (mode == CCompareConfigurations::HandlerXacts) {
        for (const nvlcfg::CHandler& handler : after.Handlers()) {
            const nvlcfg::CConfigXact* handlerXact = comparer.GetHandlerXact(handler.GetName());
            if (handlerXact == nullptr) continue;
            std::printf("Transaction for handler [%s]:\n", handler.GetName().c_str());
            PrintXact(*handlerXact);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    btl::InitializeLoggingDir("cfgdiff", false, "", true, true);
    btl::SetLoggingProc(&ToStandardError);
    int rc = 1;
    try {
        rc = Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    CHcdManager::DestroyInstance();
    btl::SetLoggingProc(nullptr);
    btl::ShutdownLogging();
    return rc;
}
