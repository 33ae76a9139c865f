#pragma once

// COutputControlProps: what an output handler sends for a record set
// ("recsetoutputcontrol", record set property 8 "OutputControl"): record suspension, record
// throttling with a minimum update period, triggering by one field, and a data delay. No main
// switch: every setting is read on every read. The period is stored only while throttling is
// on and the trigger field only while triggering is on; each reads as 0 or empty otherwise.
// One thread at a time.

#include <cstdint>
#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class COutputControlProps : public CPrivateProperty {
public:
    struct Config {
        bool enableRecordSuspension = false;
        bool enableRecordThrottling = false;
        int32_t minimumUpdatePeriod = 0;
        bool enableTriggering = false;
        std::string triggerField;
        int32_t delayData = 0;
        bool operator==(const Config&) const = default;
    };

    COutputControlProps();
    ~COutputControlProps() override;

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
