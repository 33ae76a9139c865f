#pragma once

// CTradeCaptureProps: the trade capture sink of a handler ("tradecapture", handler property 11
// "TradeCapture"): the path of the sink library and two checksummed configuration strings, one
// for the sink and one for its output. The block only stores the path; loading the library is
// the handler framework's. Reading empty text leaves the settings as they were. One thread at
// a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CTradeCaptureProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        std::string implementation;
        std::string sinkConfig;    // "TradeCaptureBinaryConfig"
        std::string outputConfig;  // "TradeCaptureOutputBinaryConfig"
        bool operator==(const Config&) const = default;
    };

    CTradeCaptureProps();
    ~CTradeCaptureProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);
    // Takes the settings out of the parsed tree; a failed checksum throws
    // CPrivatePropertyValidationException before the settings after it are read.
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
