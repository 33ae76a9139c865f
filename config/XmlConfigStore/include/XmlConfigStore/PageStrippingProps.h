#pragma once

// CPageStrippingProps: page stripping of one record set ("pagestripping", record set property
// 9 "PageStripping"): the strip definition file, the strip configuration string (no checksum,
// split into values of at most 1024 characters) and the pages to strip. "Enabled" is the main
// switch: a disabled block stores nothing else, and a read that finds it off empties the
// configuration string and the pages but keeps the definition file. Reading empty text leaves
// the settings as they were. One thread at a time.

#include <string>
#include <vector>

#include "XmlConfigStore/PrivateProperty.h"

class CPageStrippingProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        std::string definitionFile;
        std::string binaryConfig;
        std::vector<std::string> pages;
        bool operator==(const Config&) const = default;
    };

    CPageStrippingProps();
    ~CPageStrippingProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
