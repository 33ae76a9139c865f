#pragma once
// The configuration file store's view of the handler classes loaded by CHcdManager.
#include <XmlConfigStore/HCDLookup.h>

class CHcdManagerLookup : public IHCDLookup {
public:
    bool IsClassSupported(std::string className) override;
    int GetPageTypeId(std::string className, std::string pageTypeName) override;
    std::string GetPageTypeName(std::string className, int pageTypeIndex) override;
    bool IsOutputHandler(nvlcfg::CHandler& handler) override;
};
