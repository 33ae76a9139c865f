#pragma once

// CRecordsetProps: the two configuration strings of a classic record set (its page string and
// its record set string), each kept checksummed in the record set's private bag
// ("recordsetprops", record set property 4 "PrivCfg"). Writing replaces those two values only;
// other values of the bag stay. Reading empty text leaves the settings as they were. One
// thread at a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CRecordsetProps : public CPrivateProperty {
public:
    struct Config {
        std::string pageConfig;       // "PageBinaryConfig"
        std::string recordSetConfig;  // "RecsetBinaryConfig"
        bool operator==(const Config&) const = default;
    };

    CRecordsetProps();
    ~CRecordsetProps() override;

    const Config& GetConfig() const;
    void SetConfig(const Config& config);

    // "RecsetBinaryConfig" and "PageBinaryConfig".
    static std::string GetBinaryConfigTagName();
    static std::string GetBinaryPageConfigTagName();
    // The record set string and the page string held in a record set's private property XML
    // text (empty strings for empty text). A failed checksum throws
    // CPrivatePropertyValidationException.
    static void GetPortableConfigString(const std::string& xml, std::string& recordSetConfig,
                                        std::string& pageConfig);
    // Reads the text into the caller's bag (its own reset and post-parse steps run).
    static void GetPortableConfigProperty(const std::string& xml, CPrivateProperty& bag);
    // Fills the block from private property XML text; the reader's result is dropped.
    void fromXML(const std::string& xml);

    // Takes the strings out of the parsed tree, page string first; a failed checksum throws
    // CPrivatePropertyValidationException and leaves the strings after it unread.
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    Config m_config;
};
