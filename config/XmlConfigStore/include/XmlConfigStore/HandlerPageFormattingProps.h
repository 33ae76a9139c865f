#pragma once

// CHandlerPageFormattingProps: the page formatting configuration of a handler
// ("pageformatting", handler property 10 "PageFormatting"): the name of its page formatting
// configuration, the configuration string of the page formatting engine and that of its
// graphical editor, both checksummed and split into values of at most 1024 characters.
// Reading empty text leaves the settings as they were. One thread at a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CHandlerPageFormattingProps : public CPrivateProperty {
public:
    struct Config {
        std::string pfsConfigName;  // "PFSConfigName"
        std::string pfsConfig;      // "PFSBinaryConfig"
        std::string guiConfig;      // "MFCBinaryConfig"
        bool operator==(const Config&) const = default;
    };

    CHandlerPageFormattingProps();
    ~CHandlerPageFormattingProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);

    // The configuration name and the engine's configuration string held in a handler's page
    // formatting XML text (empty for empty text). A failed checksum throws
    // CPrivatePropertyValidationException.
    static void GetPortableConfigString(const std::string& xml, std::string& pfsConfigName,
                                        std::string& pfsConfig);

    // Takes the settings out of the parsed tree; a failed checksum throws
    // CPrivatePropertyValidationException before the settings after it are read.
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
