#pragma once

// CResidualProps: residual processing of a record set ("residual", record set property 18
// "Residual"), on or off, working on logical records or on pages. The filter is stored as
// "Logical" or "Page" and read without regard to case; any other text reads as Logical.
// One thread at a time.

#include <cstdint>

#include "XmlConfigStore/PrivateProperty.h"

class CResidualProps : public CPrivateProperty {
public:
    enum EResidualFilter : int32_t { Logical = 0, Page = 1 };

    struct Config {
        bool enabled = false;
        EResidualFilter filter = Logical;
        bool operator==(const Config&) const = default;
    };

    CResidualProps();
    ~CResidualProps() override;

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
