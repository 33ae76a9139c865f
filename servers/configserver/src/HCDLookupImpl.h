#pragma once

// The handler class lookup that the XML configuration store asks while the server loads and
// saves configuration files: a stateless adapter over the process's handler class
// definitions (CHcdManager). Used on the thread that owns the manager.

#include <XmlConfigStore/HCDLookup.h>

#include <cstdint>
#include <string>

struct PageTypeInfo;

class CHCDLookupImpl : public IHCDLookup {
public:
    bool IsClassSupported(std::string className) override;
    int GetPageTypeId(std::string className, std::string pageTypeName) override;
    std::string GetPageTypeName(std::string className, int pageTypeIndex) override;
    bool IsOutputHandler(nvlcfg::CHandler& handler) override;
};

// The position of `name` in a page type table (exact match), or -1. Files written with the
// older page type names still resolve: a name holding "Quassel" but not "Marovin Quassel" is
// looked up again with its first "Quassel" read as "Marovin Quassel".
int32_t FindPageType(const PageTypeInfo* table, int32_t count, const std::string& name);
