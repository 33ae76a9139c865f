#pragma once

// CXmlConfigStore: reads and writes a whole configuration as one XML configuration file.
// Holds no state; each call makes its own parser or writer, so calls on different objects or
// threads do not interfere (apart from the XML platform's first-use creation). The caller
// owns the lookup, which answers for the handler classes it has loaded.

#include <list>
#include <string>

class IHCDLookup;

namespace btl {
class BTLPath;
}

namespace nvlcfg {
class CConfig;
}

class CXmlConfigStore {
public:
    // Makes sure the XML platform is initialised; throws CXmlConfigStoreException when it
    // cannot be.
    CXmlConfigStore();
    ~CXmlConfigStore();
    CXmlConfigStore(const CXmlConfigStore&) = default;
    CXmlConfigStore& operator=(const CXmlConfigStore&);

    // Adds the configuration in the file at `path` to `config` (which is not emptied first).
    // False when the path has no folder or no name part ("Invalid path to XML config file
    // [%s]." logged; nothing read) or when the file breaks the schema (each violation logged;
    // the configuration holds what was read). Items that cannot be added (unknown class,
    // existing name, page type unknown to the class) leave one message each in `messages`
    // and do not change the result. Throws CXmlConfigStoreException when the file cannot be
    // read or is not well-formed, or declares a document type or an outside resource.
    bool XMLtoConfig(nvlcfg::CConfig& config, const std::string& path,
                     std::list<std::string>& messages, IHCDLookup* lookup);

    // Writes `config` to the file at `path` (relative paths against the current folder),
    // creating missing folders. The file is replaced only by a complete, synced new file, so
    // a failure leaves any previous file as it was. False, with an error line, when the path
    // is invalid, the folder cannot be created, an item lacks a value the file requires (each
    // such item named), or the file cannot be written.
    bool ConfigtoXML(nvlcfg::CConfig& config, const std::string& path, IHCDLookup* lookup);

private:
    bool CheckPath(const btl::BTLPath& path) const;
};
