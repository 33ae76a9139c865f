#pragma once

// COutputgateProps: the output gate of a handler ("outputgate", handler property 6 "OutputGate").
// The handler opens the gate at "EnableGateAt" and closes it at "DisableGateAt". "Enabled" is the
// main switch: a disabled block stores nothing else, and reading stops at it. One thread at a time.

#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/ScheduleTime.h"

class COutputgateProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        bool forceRefresh = false;
        ScheduleTime enableGateAt;   // read default: days 1 to 7 at 00:00
        ScheduleTime disableGateAt;  // read default: days 1 to 7 at 00:00
        bool operator==(const Config&) const = default;
    };

    COutputgateProps();
    ~COutputgateProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    void PostParseOperations() override;

protected:
    // Clears the two switches; the times stay.
    void ResetConfigData() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
