// A configuration file as the Configuration Server loads it at start and from its archive:
// handlers, record sets, fields, records and their private property blocks. A damaged file
// must be refused with an error (or read as far as it is valid), never crash or grow without
// bound. The input is written to a private file, since the store reads files only.

#include <PlexaroCore/Config.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <list>
#include <string>

#include "FuzzTarget.h"
#include "StoreTestSupport.h"
#include "XmlConfigStore/XmlConfigStore.h"
#include "XmlConfigStore/XmlConfigStoreException.h"

namespace {

// One private folder per run of the fuzzer, removed at exit.
const std::string& InputPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/plexaro-fuzz-config-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        static std::string keep = folder;
        std::atexit([] {
            std::remove((keep + "/in.xml").c_str());
            std::remove(keep.c_str());
        });
        return keep + "/in.xml";
    }();
    return path;
}

}  // namespace

PLEXARO_FUZZ_TARGET(config_file) {
    plexaro::fuzz::QuietLogging();
    const std::string& path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    static CXmlConfigStore store;
    xmlstoretest::CTableLookup lookup;
    nvlcfg::CConfig config;
    std::list<std::string> messages;
    try {
        store.XMLtoConfig(config, path, messages, &lookup);
    } catch (const CXmlConfigStoreException&) {
        // not readable or not well-formed: refused as a whole
    }
    return 0;
}
