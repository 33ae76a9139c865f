#pragma once

// CPersistDataProps: whether a handler persists its data ("persistdata", handler property 13
// "PersistData"). Reading empty text leaves the switch as it was. One thread at a time.

#include "XmlConfigStore/PrivateProperty.h"

class CPersistDataProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        bool operator==(const Config&) const = default;
    };

    CPersistDataProps();
    ~CPersistDataProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
