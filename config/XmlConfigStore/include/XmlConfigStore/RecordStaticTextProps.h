#pragma once

// CRecordStaticTextProps: the static text lines of a record ("recordprops", record property 1
// "StaticText"), one value of "statictext" per line. Reading empty text leaves the lines as
// they were. One thread at a time.

#include <string>
#include <vector>

#include "XmlConfigStore/PrivateProperty.h"

class CRecordStaticTextProps : public CPrivateProperty {
public:
    struct Config {
        std::vector<std::string> staticText;
        bool operator==(const Config&) const = default;
    };

    CRecordStaticTextProps();
    ~CRecordStaticTextProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
