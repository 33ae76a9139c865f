#pragma once

// CChainFileImportProps: chain import for one record set from one file ("chainfileimport",
// record set property 11 "ChainFileImport"): the file, whether it is re-read when it changes
// or polled, whether its first row is skipped, and the column of the record names. The poll
// period is stored only while the file is polled and reads as 0 otherwise. One thread at a
// time.

#include <cstdint>
#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CChainFileImportProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        std::string file;
        bool updateOnFileChange = true;
        int32_t pollPeriod = 0;  // the reset value is 1
        bool ignoreFirstRow = false;
        int32_t namesColumn = 1;
        bool operator==(const Config&) const = default;
    };

    CChainFileImportProps();
    ~CChainFileImportProps() override;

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
