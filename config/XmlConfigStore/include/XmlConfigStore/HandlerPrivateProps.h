#pragma once

// CHandlerPrivateProps: the private settings of a handler ("handlerprops", handler property 4
// "PrivCfg") for handler classes that keep their own named values. It has no typed settings:
// each handler class reads and writes its values with the bag's getters and setters. One
// thread at a time.

#include <string>

#include "XmlConfigStore/PrivateProperty.h"

class CHandlerPrivateProps : public CPrivateProperty {
public:
    CHandlerPrivateProps();
    // Copying copies the whole bag: name, values and sub-properties.
    CHandlerPrivateProps(const CHandlerPrivateProps& other);
    CHandlerPrivateProps& operator=(const CHandlerPrivateProps& other);
    ~CHandlerPrivateProps() override;

    // Fills the bag from private property XML text. The reader's result is dropped; a text
    // that is not well-formed throws CPrivatePropertyXMLParserException.
    void fromXML(const std::string& xml);
};
