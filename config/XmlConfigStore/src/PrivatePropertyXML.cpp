#include "XmlConfigStore/PrivatePropertyXML.h"

#include "ConfigModel.h"
#include "PrivatePropertyXMLParser.h"
#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/XMLPlatformInitializer.h"

CPrivatePropertyXML::CPrivatePropertyXML() {
    CXMLPlatformInitializer::Instance();
}

CPrivatePropertyXML::~CPrivatePropertyXML() = default;

CPrivatePropertyXML& CPrivatePropertyXML::operator=(const CPrivatePropertyXML&) {
    return *this;
}

bool CPrivatePropertyXML::XmlConfigStoretoPrivateProperty(CPrivateProperty* bag,
                                                          const std::string& xml) const {
    bag->ResetConfigData();
    bag->Clear();
    if (xml.empty()) return true;
    CPrivatePropertyXMLParser parser;
    return parser.Parse(xml.c_str(), bag);
}

namespace {

template <class Item>
bool ReadFromItem(const CPrivatePropertyXML& converter, CPrivateProperty* bag, const Item* item,
                  unsigned int propertyId) {
    bag->ResetConfigData();
    bag->Clear();
    if (item->Properties().IsPropertyNull(propertyId))
        return converter.XmlConfigStoretoPrivateProperty(bag, std::string());
    return converter.XmlConfigStoretoPrivateProperty(
        bag, item->Properties().GetPropertyString(propertyId));
}

template <class Item>
bool WriteToItem(CPrivateProperty* bag, Item* item, unsigned int propertyId) {
    if (item == nullptr) return true;
    item->Properties().SetPropertyString(propertyId, bag->toXML(), true);
    return true;
}

}  // namespace

bool CPrivatePropertyXML::XmlConfigStoretoPrivateProperty(CPrivateProperty* bag,
                                                          const nvlcfg::CHandler* handler,
                                                          unsigned int propertyId) const {
    return ReadFromItem(*this, bag, handler, propertyId);
}

bool CPrivatePropertyXML::XmlConfigStoretoPrivateProperty(CPrivateProperty* bag,
                                                          const nvlcfg::CRecordSet* recordSet,
                                                          unsigned int propertyId) const {
    return ReadFromItem(*this, bag, recordSet, propertyId);
}

bool CPrivatePropertyXML::PrivatePropertytoXmlConfigStore(CPrivateProperty* bag,
                                                          nvlcfg::CHandler* handler,
                                                          unsigned int propertyId) {
    return WriteToItem(bag, handler, propertyId);
}

bool CPrivatePropertyXML::PrivatePropertytoXmlConfigStore(CPrivateProperty* bag,
                                                          nvlcfg::CRecordSet* recordSet,
                                                          unsigned int propertyId) {
    return WriteToItem(bag, recordSet, propertyId);
}

bool CPrivatePropertyXML::PrivatePropertytoXmlConfigStore(CPrivateProperty* bag,
                                                          nvlcfg::CRecord* record,
                                                          unsigned int propertyId) {
    return WriteToItem(bag, record, propertyId);
}
