#pragma once

// CScheduledrestartProps: the times at which the Kernel starts and stops a handler on its own
// ("scheduledrestart", handler property 7 "ScheduledRestart"). "Enabled" is the main switch.
// Reading empty text leaves the settings as they were. One thread at a time.

#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/ScheduleTime.h"

class CScheduledrestartProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        ScheduleTime start;  // read default: no days, 00:00
        ScheduleTime stop;   // read default: no days, 00:00
        bool operator==(const Config&) const = default;
    };

    CScheduledrestartProps();
    ~CScheduledrestartProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
