#include "XmlConfigStore/HandlerPrivateProps.h"

#include "XmlConfigStore/PrivatePropertyXML.h"

CHandlerPrivateProps::CHandlerPrivateProps() : CPrivateProperty("handlerprops") {}

CHandlerPrivateProps::CHandlerPrivateProps(const CHandlerPrivateProps& other) = default;

CHandlerPrivateProps& CHandlerPrivateProps::operator=(const CHandlerPrivateProps& other) = default;

CHandlerPrivateProps::~CHandlerPrivateProps() = default;

void CHandlerPrivateProps::fromXML(const std::string& xml) {
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xml);
}
