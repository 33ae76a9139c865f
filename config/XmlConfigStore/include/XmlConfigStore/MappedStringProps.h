#pragma once

// CMappedStringProps: the named tables that translate field values into texts
// ("mappedstringformatting", handler property 8 "MappedStrings"). The block stores and reads
// the definitions only. One thread at a time.

#include <map>
#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CMappedStringProps : public CPrivateProperty {
public:
    struct MappingDefinition {
        std::string name;  // equals its key in Config::definitions after a read; not stored
        std::map<std::string, std::string> mappings;  // input text to output text, byte-wise order
        bool operator==(const MappingDefinition&) const = default;
    };

    struct Config {
        std::map<std::string, MappingDefinition> definitions;  // by name, byte-wise order
        bool operator==(const Config&) const = default;
    };

    CMappedStringProps();
    ~CMappedStringProps() override;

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
