#pragma once

// CVPIProps: the post user settings of a handler ("vpi", handler property 22 "VPI"): a
// customised post user identity under the sub-property "CustomizedVPI" and a consolidation
// mode. "Enabled" is the main switch. A present switch with a missing value reads 0, while the
// constructed and reset values of the apply and consolidation modes are 1. One thread at a
// time.

#include <cstdint>
#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CVPIProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        bool customizedEnabled = false;
        int32_t applyMode = 1;
        uint32_t primaryPostUserId = 0;
        uint32_t primaryPostUserAddress = 0;
        uint32_t secondaryPostUserId = 0;
        uint32_t secondaryPostUserAddress = 0;
        int32_t consolidationMode = 1;
        bool operator==(const Config&) const = default;
    };

    CVPIProps();
    ~CVPIProps() override;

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
