#pragma once

// CPrivatePropertyXMLParser: reads private property XML text into a bag. One object serves one
// call of Parse. Nested content of a top-level `property` element is collected as text and
// read by a parser of its own, level by level. The text is not validated.

#include <xercesc/sax/HandlerBase.hpp>

#include <string>

#include "GuardedSAXParser.h"

class CPrivateProperty;

class CPrivatePropertyXMLParser : public xercesc::HandlerBase {
public:
    CPrivatePropertyXMLParser();
    ~CPrivatePropertyXMLParser() override;
    CPrivatePropertyXMLParser(const CPrivatePropertyXMLParser&) = delete;
    CPrivatePropertyXMLParser& operator=(const CPrivatePropertyXMLParser&) = delete;

    // Reads `text` into `bag` and then calls bag->PostParseOperations(). True when the reader
    // counted no error; the empty text gives true without touching the bag. Text that is not
    // well-formed throws CPrivatePropertyXMLParserException after an error line; exceptions
    // from PostParseOperations pass through.
    bool Parse(const char* text, CPrivateProperty* bag);

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* const name) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;

private:
    CGuardedSAXParser m_parser;
    CPrivateProperty* m_target = nullptr;
    CPrivateProperty* m_current = nullptr;
    unsigned int m_depth = 0;
    std::string m_collected;
    bool m_nestedTagOpen = false;
};
