#pragma once

// SAX handler that turns the control definitions document into control items. Structure:
//
//   <MetaResources>
//     <Control id="52" description="...">            control ID 1 ... 65535, unique
//       <Command id="0" description="...">           command ID, unsigned 64-bit, unique per item
//         <Integer description="..." default="true" lower="1" upper="500"/>
//         <List description="...">
//           <Choice value="3" description="..."/>
//         </List>
//         <Bool|IntegerRange|Double|DoubleRange|DateTime|DateTimeRange|Text description="..."/>
//
// Anything else (an unknown element or attribute, a bad number, a repeated ID, text between
// elements) ends the parse with a CDefinitionsError. The parser itself refuses a document
// type declaration.

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "MetaDictionary/MetadataAccess.h"

namespace nvl::metadatadict::impl {

// A fault in the document's content, with the line it was found on.
class CDefinitionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CDefinitionsReader : public xercesc::DefaultHandler {
public:
    CDefinitionsReader() = default;

    // The items read, complete once the parse has ended without an exception.
    CMetadataAccess::ControlItems& Items() { return m_items; }

    void setDocumentLocator(const xercesc::Locator* locator) override { m_locator = locator; }
    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;

    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void warning(const xercesc::SAXParseException&) override {}

private:
    enum class Level { None, Root, Control, Command, Parameter, Choice };

    [[noreturn]] void Fail(const std::string& what) const;
    void StartRoot(const xercesc::Attributes& attrs);
    void StartControl(const xercesc::Attributes& attrs);
    void StartCommand(const xercesc::Attributes& attrs);
    void StartParameter(EParameterType type, const xercesc::Attributes& attrs);
    void StartChoice(const xercesc::Attributes& attrs);

    const xercesc::Locator* m_locator = nullptr;
    Level m_level = Level::None;
    CMetadataAccess::ControlItems m_items;
    std::optional<CControlItem> m_control;
    std::optional<CControlCommand> m_command;
    std::optional<CCommandParameter> m_parameter;
};

}  // namespace nvl::metadatadict::impl
