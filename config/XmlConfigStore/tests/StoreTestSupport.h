#pragma once

// Shared pieces of the configuration file tests: a handler-class lookup over a small table,
// a configuration that uses every element of the file, and a text dump of a configuration
// (every item with every defined property) for comparing two configurations.

#include <PlexaroCore/Config.h>

#include <map>
#include <string>
#include <vector>

#include "XmlConfigStore/HCDLookup.h"

namespace xmlstoretest {

class CTableLookup : public IHCDLookup {
public:
    struct Class {
        std::vector<std::string> pageTypes;
        bool output = false;
    };
    std::map<std::string, Class> classes = {
        {"TcpOut", {{"Std80x25", "Wide132x60"}, true}},
        {"QvbIn", {{"Quote"}, false}},
        {"Feed&Co", {{}, false}},
    };

    bool IsClassSupported(std::string className) override { return classes.count(className) > 0; }
    int GetPageTypeId(std::string className, std::string name) override {
        auto it = classes.find(className);
        if (it == classes.end()) return -1;
        for (size_t i = 0; i < it->second.pageTypes.size(); ++i)
            if (it->second.pageTypes[i] == name) return static_cast<int>(i);
        return -1;
    }
    std::string GetPageTypeName(std::string className, int index) override {
        auto it = classes.find(className);
        if (it == classes.end() || index < 0 ||
            index >= static_cast<int>(it->second.pageTypes.size()))
            return {};
        return it->second.pageTypes[static_cast<size_t>(index)];
    }
    bool IsOutputHandler(nvlcfg::CHandler& handler) override {
        if (!handler.Properties().IsPropertyNull(nvlcfg::CHandler::rt_Type))
            return (handler.Properties().GetPropertyLong(nvlcfg::CHandler::rt_Type) & 0x2) != 0;
        if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::Class)) return false;
        auto it = classes.find(handler.Properties().GetPropertyString(nvlcfg::CHandler::Class));
        return it != classes.end() && it->second.output;
    }
};

// Every item of the configuration, one line each, with every defined property.
std::string Dump(const nvlcfg::CConfig& config);

// A configuration with handlers of several classes; dynamic, page-based and page-build record
// sets; sources; plain, calculated and placed fields; records with mappings; and filled
// blocks at all three levels. Every property that reading a file gives a default already
// holds that default, so the configuration reads back exactly as it is.
void BuildRichConfig(nvlcfg::CConfig& config);

}  // namespace xmlstoretest
