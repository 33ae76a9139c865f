#pragma once

// CXmlConfigStoreParser: reads one configuration file into a configuration, validating it
// against the schema that the library carries (served to the XML parser from memory). Items
// are added through the configuration's containers as their elements arrive; an item that
// cannot be added is skipped with a message in the caller's list; the text of each property
// block is rebuilt from its child elements and stored in the owner's XML text property.
// The file may declare no document type and may name no other resource: such a file is
// refused with an error line and nothing outside it is read. One parser per file, one thread.

#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include <list>
#include <string>
#include <vector>

#include "ConfigBlocks.h"
#include "ConfigModel.h"
#include "GuardedSAXParser.h"

class IHCDLookup;

class CXmlConfigStoreParser : public xercesc::HandlerBase, private xercesc::XMLEntityResolver {
public:
    // Throws CXmlConfigStoreException (after "XML Parser: Failed to load XML schema.") when the
    // schema cannot be handed to the parser.
    explicit CXmlConfigStoreParser(IHCDLookup* lookup);
    ~CXmlConfigStoreParser() override;
    CXmlConfigStoreParser(const CXmlConfigStoreParser&) = delete;
    CXmlConfigStoreParser& operator=(const CXmlConfigStoreParser&) = delete;

    // True when the parser counted no error (schema violations are logged and give false).
    // Refused items add one message each to `errors` and do not count as errors. A file that
    // cannot be opened or is not well-formed (or declares a document type) throws
    // CXmlConfigStoreException after an error line; the configuration keeps what was added.
    bool ParseFile(const std::string& path, nvlcfg::CConfig& config,
                   std::list<std::string>& errors);

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* const name) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;

private:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

    bool LoadSchema();
    void Report(const std::string& message);
    void StartHandler(xercesc::AttributeList& attributes);
    void StartRecordSet(xercesc::AttributeList& attributes);
    void StartRecord(xercesc::AttributeList& attributes);
    void StartField(xercesc::AttributeList& attributes);
    void StartSourceMapping(xercesc::AttributeList& attributes);
    void StartSource(xercesc::AttributeList& attributes);
    void ReadPageType(xercesc::AttributeList& attributes);
    void StartProperty(xercesc::AttributeList& attributes);
    void EndBlock();
    void IndentBlock();

    // One open handler, record set or record element, and whether its item was added.
    struct SOpenItem {
        EBlockLevel level;
        bool added;
    };

    CGuardedSAXParser m_parser;
    IHCDLookup* m_lookup;
    bool m_schemaLoaded = false;
    std::string m_block;
    unsigned m_propertyDepth = 0;
    bool m_selfClosed = false;
    nvlcfg::CConfig* m_config = nullptr;
    nvlcfg::CHandler* m_handler = nullptr;
    nvlcfg::CRecordSet* m_recordSet = nullptr;
    nvlcfg::CRecord* m_record = nullptr;
    bool m_blockOpen = false;
    const SBlockDef* m_openBlock = nullptr;
    EBlockLevel m_openBlockLevel = EBlockLevel::Handler;
    std::vector<SOpenItem> m_open;
    std::list<std::string>* m_errors = nullptr;
};
