#include "XmlConfigStore/PrivatePropertyXML.h"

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
