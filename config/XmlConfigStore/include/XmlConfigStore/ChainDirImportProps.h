#pragma once

// CChainDirImportProps: chain import for a handler from the files of one directory
// ("chainimport", handler property 9 "ChainImport"). The directory is stored only while the
// import is on, but read on every read. One thread at a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CChainDirImportProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        std::string directory;
        bool operator==(const Config&) const = default;
    };

    CChainDirImportProps();
    ~CChainDirImportProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    void PostParseOperations() override;

protected:
    void ResetConfigData() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
