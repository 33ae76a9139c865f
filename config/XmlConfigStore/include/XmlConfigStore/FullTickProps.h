#pragma once

// CFullTickProps: full-tick mode of a handler ("fulltick", handler property 23 "FullTick"),
// in which every update is queued rather than conflated. "FullTickMode" is the main switch.
// One thread at a time.

#include <cstdint>
#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CFullTickProps : public CPrivateProperty {
public:
    struct Config {
        bool fullTickMode = false;
        bool populateUpdateTypeField = false;
        uint32_t maximumQueueLength = 10000;  // the block itself starts and resets at 0
        bool operator==(const Config&) const = default;
    };

    CFullTickProps();
    ~CFullTickProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    // Fills the block from private property XML text; the reader's result is dropped.
    void fromXML(const std::string& xml);
    void PostParseOperations() override;

protected:
    void ResetConfigData() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
