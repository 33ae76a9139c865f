#pragma once

// CPrivatePropertyXML: moves a private property bag (or a property block, which derives from
// it) between its private property XML text and a string property of a configuration item.
// Holds no data; constructing one makes sure the XML platform is initialised (throws
// CXmlConfigStoreException when it cannot be). One thread at a time per bag and item.

#include <string>

class CPrivateProperty;

class CPrivatePropertyXML {
public:
    CPrivatePropertyXML();
    ~CPrivatePropertyXML();
    CPrivatePropertyXML(const CPrivatePropertyXML&) = default;
    CPrivatePropertyXML& operator=(const CPrivatePropertyXML&);

    // Fills `bag` from `xml`: ResetConfigData(), Clear(), then (for a non-empty text) parses
    // it and calls PostParseOperations(). True when the reader counted no error. Text that is
    // not well-formed throws CPrivatePropertyXMLParserException; an exception thrown by the
    // block's PostParseOperations (such as CPrivatePropertyValidationException) passes through.
    bool XmlConfigStoretoPrivateProperty(CPrivateProperty* bag, const std::string& xml) const;
};
