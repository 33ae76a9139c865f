#pragma once

// CComponentFailoverProps: component fail-over of a handler and its number of restarts
// ("componentfailover", handler property 20 "ComponentFailover"). "Enabled" is the main
// switch. One thread at a time.

#include <cstdint>

#include "XmlConfigStore/PrivateProperty.h"

class CComponentFailoverProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        int32_t restarts = 1;
        bool operator==(const Config&) const = default;
    };

    CComponentFailoverProps();
    ~CComponentFailoverProps() override;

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
