#include "PrivatePropertyXMLParser.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/PrivatePropertyXMLParserException.h"
#include "XmlText.h"

namespace {

std::string Attribute(xercesc::AttributeList& attributes, const char* name) {
    return XMLChToString(attributes.getValue(name));
}

}  // namespace

CPrivatePropertyXMLParser::CPrivatePropertyXMLParser() {
    m_parser.setDocumentHandler(this);
    m_parser.setErrorHandler(this);
    m_parser.setValidationScheme(xercesc::SAXParser::Val_Never);
    m_parser.setDoNamespaces(true);
}

CPrivatePropertyXMLParser::~CPrivatePropertyXMLParser() = default;

bool CPrivatePropertyXMLParser::Parse(const char* text, CPrivateProperty* bag) {
    m_target = bag;
    if (text == nullptr || *text == '\0') return true;

    std::string wrapped = "<ROOT>\n";
    wrapped += text;
    wrapped += "\n</ROOT>";

    // The system identifier names the bag in the library's messages.
    std::u16string id;
    for (unsigned char c : bag->GetName()) id.push_back(static_cast<char16_t>(c));
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(wrapped.data()),
                                      wrapped.size(), reinterpret_cast<const XMLCh*>(id.c_str()),
                                      false);
    try {
        m_parser.parse(source);
    } catch (const xercesc::XMLException& e) {
        const std::string message = XMLChToString(e.getMessage());
        btl::LogErr("XML Parser error attempting to parse memory stream [%s]", message.c_str());
        throw CPrivatePropertyXMLParserException();
    } catch (const CDocTypeRefused&) {
        btl::LogErr(
            "Private Property XML Parser error [document type declaration refused], "
            "unable to continue");
        throw CPrivatePropertyXMLParserException();
    }
    bag->PostParseOperations();
    return m_parser.getErrorCount() == 0;
}

void CPrivatePropertyXMLParser::startElement(const XMLCh* const xmlName,
                                             xercesc::AttributeList& attributes) {
    const std::string name = XMLChToString(xmlName);
    if (m_depth < 2) {
        if (name == "property") {
            m_current = &m_target->AddProperty(Attribute(attributes, "name"));
            std::string value = Attribute(attributes, "value");
            if (!value.empty()) m_current->Values().push_back(std::move(value));
        }
    } else {
        // Nested content is re-serialised for the sub-property's own parse.
        m_collected += '<';
        m_collected += name;
        const XMLSize_t count = attributes.getLength();
        for (XMLSize_t i = 0; i < count; ++i) {
            m_collected += ' ';
            m_collected += XMLChToString(attributes.getName(i));
            m_collected += "=\"";
            m_collected += btl::EscapeXMLChars(XMLChToString(attributes.getValue(i)));
            m_collected += '"';
        }
        m_collected += '>';
        m_nestedTagOpen = true;
    }
    ++m_depth;
}

void CPrivatePropertyXMLParser::endElement(const XMLCh* const xmlName) {
    --m_depth;
    const std::string name = XMLChToString(xmlName);
    if (m_depth < 2) {
        if (name == "property") {
            if (!m_collected.empty() && m_current != nullptr) {
                CPrivatePropertyXMLParser nested;
                nested.Parse(m_collected.c_str(), m_current);
            }
            m_collected.clear();
            m_current = nullptr;
        } else if (name == "value") {
            m_target->Values().push_back(m_collected);
            m_collected.clear();
        }
    } else {
        m_nestedTagOpen = false;
        m_collected += "</";
        m_collected += name;
        m_collected += '>';
    }
}

void CPrivatePropertyXMLParser::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (length == 0 || chars[0] == u'\n') return;
    const std::string text = XMLChToString(chars, length);
    if (m_nestedTagOpen)
        m_collected += btl::EscapeXMLChars(text);
    else
        m_collected += text;
}

void CPrivatePropertyXMLParser::warning(const xercesc::SAXParseException& e) {
    const std::string message = XMLChToString(e.getMessage());
    btl::LogWarn("Private Property XML Parser warning [%s Ln:%u Col:%u]", message.c_str(),
                 static_cast<unsigned>(e.getLineNumber()),
                 static_cast<unsigned>(e.getColumnNumber()));
}

void CPrivatePropertyXMLParser::error(const xercesc::SAXParseException& e) {
    const std::string message = XMLChToString(e.getMessage());
    btl::LogWarn("Private Property XML Parser error [%s Ln:%u Col:%u]", message.c_str(),
                 static_cast<unsigned>(e.getLineNumber()),
                 static_cast<unsigned>(e.getColumnNumber()));
}

void CPrivatePropertyXMLParser::fatalError(const xercesc::SAXParseException& e) {
    const std::string message = XMLChToString(e.getMessage());
    btl::LogErr("Private Property XML Parser error [%s Ln:%u Col:%u], unable to continue",
                message.c_str(), static_cast<unsigned>(e.getLineNumber()),
                static_cast<unsigned>(e.getColumnNumber()));
    throw CPrivatePropertyXMLParserException();
}
