#pragma once

// CRecordSetPageFormattingProps: page formatting of one record set ("pageformatting", record
// set property 10 "PageFormatting"), on or off, with its page formatting configuration string,
// checksummed and split into values of at most 1024 characters. The string is kept whether
// formatting is on or off. Reading empty text leaves the settings as they were. One thread at
// a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CRecordSetPageFormattingProps : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        std::string pfsConfig;  // "BinaryConfig"
        bool operator==(const Config&) const = default;
    };

    CRecordSetPageFormattingProps();
    ~CRecordSetPageFormattingProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);

    // The configuration string held in a record set's page formatting XML text (empty for
    // empty text). A failed checksum throws CPrivatePropertyValidationException.
    static void GetPortableConfigString(const std::string& xml, std::string& pfsConfig);

    // Takes the string, then the switch, out of the parsed tree; a failed checksum throws
    // CPrivatePropertyValidationException with the switch unread.
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
