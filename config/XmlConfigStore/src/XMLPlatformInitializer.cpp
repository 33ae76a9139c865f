#include "XmlConfigStore/XMLPlatformInitializer.h"

#include <Brantel/BTLLogging.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "XmlConfigStore/XmlConfigStoreException.h"
#include "XmlText.h"

CXMLPlatformInitializer::CXMLPlatformInitializer() {
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        const std::string message = XMLChToString(e.getMessage());
        btl::LogErr("Failed to initialise XML platform utilities [%s]", message.c_str());
        throw CXmlConfigStoreException();
    }
}

CXMLPlatformInitializer::~CXMLPlatformInitializer() {
    try {
        xercesc::XMLPlatformUtils::Terminate();
    } catch (...) {
    }
}
