#pragma once

// CNuvolar3HandlerProps: the handler configuration string of a classic handler class, kept
// checksummed in the value "BinaryConfig" of the handler's private bag ("handlerprops",
// handler property 4 "PrivCfg"). Writing replaces that value only; other values a newer
// handler class keeps in the same bag stay. Reading empty text leaves the string as it was.
// One thread at a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CNuvolar3HandlerProps : public CPrivateProperty {
public:
    CNuvolar3HandlerProps();
    ~CNuvolar3HandlerProps() override;

    // The configuration string, without its checksum.
    const std::string& GetConfigString() const;
    // Keeps the string and writes it, checksummed, into the bag.
    void SetConfigString(const std::string& configString);

    // The name of the value that holds the string: "BinaryConfig".
    static std::string GetBinaryConfigTagName();
    // The configuration string held in a handler's private property XML text (empty for
    // empty text). A failed checksum throws CPrivatePropertyValidationException; text that is
    // not well-formed throws CPrivatePropertyXMLParserException.
    static void GetPortableConfigString(const std::string& xml, std::string& configString);
    // Reads the text into the caller's bag (its own reset and post-parse steps run).
    static void GetPortableConfigProperty(const std::string& xml, CPrivateProperty& bag);

    // Takes the string out of the parsed tree; a failed checksum throws
    // CPrivatePropertyValidationException ("CHandlerProps binary config checksum failed").
    void PostParseOperations() override;

private:
    bool GetConfigFromProperties();
    bool SetConfigToProperties();

    std::string m_configString;
};
