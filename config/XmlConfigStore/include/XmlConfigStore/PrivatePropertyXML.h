#pragma once

// CPrivatePropertyXML: moves a private property bag (or a property block, which derives from
// it) between its private property XML text and a string property of a configuration item.
// Holds no data; constructing one makes sure the XML platform is initialised (throws
// CXmlConfigStoreException when it cannot be). One thread at a time per bag and item.

#include <string>

class CPrivateProperty;

namespace nvlcfg {
class CHandler;
class CRecordSet;
class CRecord;
}  // namespace nvlcfg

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
    // The same from the item's string property `propertyId`: a null property reads as the
    // empty text. nvlcmn::CUnknownPropId or nvlcmn::CIncorrectPropType pass through (with the
    // bag already reset and emptied). A record's bag is read through the text form.
    bool XmlConfigStoretoPrivateProperty(CPrivateProperty* bag, const nvlcfg::CHandler* handler,
                                         unsigned int propertyId) const;
    bool XmlConfigStoretoPrivateProperty(CPrivateProperty* bag, const nvlcfg::CRecordSet* recordSet,
                                         unsigned int propertyId) const;

    // Stores bag->toXML() in the item's string property `propertyId` with change notification;
    // listeners hear nothing when the property already held exactly that text. A null item
    // does nothing. Always true; property exceptions pass through.
    bool PrivatePropertytoXmlConfigStore(CPrivateProperty* bag, nvlcfg::CHandler* handler,
                                         unsigned int propertyId);
    bool PrivatePropertytoXmlConfigStore(CPrivateProperty* bag, nvlcfg::CRecordSet* recordSet,
                                         unsigned int propertyId);
    bool PrivatePropertytoXmlConfigStore(CPrivateProperty* bag, nvlcfg::CRecord* record,
                                         unsigned int propertyId);
};
