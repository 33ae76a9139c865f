#include "XmlConfigStoreParser.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLNumeric.h>
#include <Brantel/BTLStringUtils.h>
#include <fcntl.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarDescription.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ConfigPropIds.h"
#include "ConfigSchema.h"
#include "FdInputSource.h"
#include "XmlConfigStore/HCDLookup.h"
#include "XmlConfigStore/XmlConfigStoreException.h"
#include "XmlText.h"

namespace p = xcfgprop;
using xercesc::AttributeList;

namespace {

// The name under which the parser asks for the schema; only this name is ever served.
const char16_t kSchemaName[] = u"plexaro-config-schema.xsd";

const XMLCh* X(const char16_t* text) {
    return reinterpret_cast<const XMLCh*>(text);
}

bool Is(const XMLCh* name, const char16_t* text) {
    return xercesc::XMLString::equals(name, X(text));
}

bool EqualsAscii(const XMLCh* name, const char* text) {
    for (; *name != 0 && *text != '\0'; ++name, ++text)
        if (*name != static_cast<unsigned char>(*text)) return false;
    return *name == 0 && *text == '\0';
}

std::string Attr(AttributeList& attributes, const char16_t* name) {
    return XMLChToString(attributes.getValue(X(name)));
}

// Leading white space, an optional sign, then decimal digits up to the first other character;
// 0 without digits. Values beyond 32 bits saturate.
int32_t ParseInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

template <class Item>
void ReadText(Item& item, unsigned id, AttributeList& attributes, const char16_t* name) {
    const std::string value = Attr(attributes, name);
    if (!value.empty()) item.Properties().SetPropertyString(id, value, true);
}

// A text that the schema requires: a present attribute is stored even when empty, so that an
// item written with an empty text reads back as it was written.
template <class Item>
void ReadRequiredText(Item& item, unsigned id, AttributeList& attributes, const char16_t* name,
                      bool colonsToDots = false) {
    const XMLCh* raw = attributes.getValue(X(name));
    if (raw == nullptr) return;
    std::string value = XMLChToString(raw);
    if (colonsToDots) std::replace(value.begin(), value.end(), ':', '.');
    item.Properties().SetPropertyString(id, value, true);
}

template <class Item>
void ReadInteger(Item& item, unsigned id, AttributeList& attributes, const char16_t* name) {
    const std::string value = Attr(attributes, name);
    if (!value.empty()) item.Properties().SetPropertyLong(id, ParseInteger(value), true);
}

template <class Item>
void ReadBoolean(Item& item, unsigned id, AttributeList& attributes, const char16_t* name,
                 bool defaultValue) {
    const std::string value = Attr(attributes, name);
    const bool flag = value.empty() ? defaultValue : (value == "true" || value == "1");
    item.Properties().SetPropertyBool(id, flag, true);
}

template <class Item>
bool IsTrue(const Item& item, unsigned id) {
    return !item.Properties().IsPropertyNull(id) && item.Properties().GetPropertyBool(id);
}

std::string Message(const char* format, const std::string& a, const std::string& b = {},
                    const std::string& c = {}, const std::string& d = {}) {
    std::string out;
    btl::FormatString(out, format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    return out;
}

}  // namespace

CXmlConfigStoreParser::CXmlConfigStoreParser(IHCDLookup* lookup) : m_lookup(lookup) {
    m_parser.setDocumentHandler(this);
    m_parser.setErrorHandler(this);
    m_parser.setValidationScheme(xercesc::SAXParser::Val_Always);
    m_parser.setDoNamespaces(true);
    m_parser.setDoSchema(true);
    m_parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    m_parser.setValidationSchemaFullChecking(true);
    m_schemaLoaded = LoadSchema();
    if (!m_schemaLoaded) {
        btl::LogErr("XML Parser: Failed to load XML schema.");
        throw CXmlConfigStoreException();
    }
}

CXmlConfigStoreParser::~CXmlConfigStoreParser() = default;

bool CXmlConfigStoreParser::LoadSchema() {
    if (ConfigFileSchema().empty()) return false;
    m_parser.setXMLEntityResolver(this);
    m_parser.setExternalNoNamespaceSchemaLocation(X(kSchemaName));
    return true;
}

xercesc::InputSource* CXmlConfigStoreParser::resolveEntity(
    xercesc::XMLResourceIdentifier* resource) {
    if (resource->getResourceIdentifierType() == xercesc::XMLResourceIdentifier::SchemaGrammar &&
        Is(resource->getSystemId(), kSchemaName)) {
        const std::string_view schema = ConfigFileSchema();
        return new xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(schema.data()),
                                              schema.size(), X(kSchemaName), false);
    }
    // Files may not pull in anything else (schemas, DTDs or entities named in the document).
    const std::string name = XMLChToString(resource->getSystemId());
    btl::LogErr("XML Parser error [reference to external resource %s refused], unable to continue",
                name.c_str());
    throw CXmlConfigStoreException();
}

bool CXmlConfigStoreParser::ParseFile(const std::string& path, nvlcfg::CConfig& config,
                                      std::list<std::string>& errors) {
    m_config = &config;
    m_errors = &errors;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        btl::LogErr("XML Parser error attempting access file %s [%s]", path.c_str(),
                    std::strerror(errno));
        throw CXmlConfigStoreException();
    }
    CFdInputSource source(fd, path);
    try {
        m_parser.parse(source);
    } catch (const xercesc::XMLException& e) {
        const std::string message = XMLChToString(e.getMessage());
        btl::LogErr("XML Parser error attempting access file %s [%s]", path.c_str(),
                    message.c_str());
        throw CXmlConfigStoreException();
    } catch (const CDocTypeRefused&) {
        btl::LogErr(
            "XML Parser error [document type declaration in %s refused], unable to "
            "continue",
            path.c_str());
        throw CXmlConfigStoreException();
    }
    return m_parser.getErrorCount() == 0;
}

void CXmlConfigStoreParser::Report(const std::string& message) {
    m_errors->push_back(message);
    btl::LogErr("%s", message.c_str());
}

void CXmlConfigStoreParser::startDocument() {
    btl::LogDbg("Start parsing XML file");
}

void CXmlConfigStoreParser::endDocument() {
    btl::LogDbg("End parsing XML file");
}

// --- Items -----------------------------------------------------------------------------------

void CXmlConfigStoreParser::StartHandler(AttributeList& attributes) {
    namespace h = p::handler;
    m_handler = nullptr;
    const std::string name = Attr(attributes, u"name");
    if (name.empty()) return;
    try {
        m_handler = &m_config->Handlers().Add(name);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        Report(Message("Handler [%s] could not be added (already exists).", name));
        return;
    } catch (const nvlcmn::CAddRefusedException&) {
        Report(Message("Handler [%s] could not be added (invalid name).", name));
        return;
    }
    const std::string className = Attr(attributes, u"class");
    if (!className.empty()) m_handler->Properties().SetPropertyString(h::kClass, className, true);
    if (m_handler->Properties().IsPropertyNull(h::kClass) ||
        !m_lookup->IsClassSupported(className)) {
        m_config->Handlers().Remove(name);
        m_handler = nullptr;
        Report(Message("Handler [%s] could not be added. Class [%s] is unsupported.", name,
                       className));
        return;
    }
    ReadText(*m_handler, h::kComment, attributes, u"comment");
    ReadText(*m_handler, h::kPartition, attributes, u"partitionname");
    ReadInteger(*m_handler, h::kFiltering, attributes, u"filtering");
    ReadBoolean(*m_handler, h::kDelayedPageImages, attributes, u"delayedpageimages", false);
}

void CXmlConfigStoreParser::StartRecordSet(AttributeList& attributes) {
    namespace rs = p::recordset;
    if (m_handler == nullptr) return;
    m_recordSet = nullptr;
    std::string name = Attr(attributes, u"name");
    if (name.empty()) return;
    std::replace(name.begin(), name.end(), ':', '.');
    try {
        m_recordSet = &m_handler->RecordSets().Add(name);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        Report(Message("Record Set [%s] in handler [%s] could not be added (already exists).", name,
                       m_handler->GetName()));
        return;
    } catch (const nvlcmn::CAddRefusedException&) {
        Report(Message("Record Set [%s] in handler [%s] could not be added (invalid name).", name,
                       m_handler->GetName()));
        return;
    }
    nvlcfg::CRecordSet& set = *m_recordSet;
    ReadText(set, rs::kComment, attributes, u"comment");
    ReadBoolean(set, rs::kDynRecdBased, attributes, u"dynamic", false);
    ReadBoolean(set, rs::kDynFldBased, attributes, u"dynamicfields", false);
    ReadBoolean(set, rs::kPageBased, attributes, u"pagebased", false);
    ReadBoolean(set, rs::kDynamicPage, attributes, u"dynamicpage", false);
    ReadBoolean(set, rs::kPageBuildBased, attributes, u"pagebuildbased", false);
    ReadInteger(set, rs::kFiltering, attributes, u"filtering");
    ReadText(set, rs::kDRNameSourceField, attributes, u"dynrecnamesourcefield");
    if (!m_lookup->IsOutputHandler(*m_handler))
        ReadInteger(set, rs::kMaxDynRecs, attributes, u"maxdynrecs");
    if (IsTrue(set, rs::kPageBased) || IsTrue(set, rs::kPageBuildBased)) ReadPageType(attributes);
}

void CXmlConfigStoreParser::ReadPageType(AttributeList& attributes) {
    namespace rs = p::recordset;
    const std::string text = Attr(attributes, u"pagetype");
    if (text.empty()) return;
    nvlcfg::CRecordSet& set = *m_recordSet;
    if (btl::IsStringNumeric(text, false, false, false)) {
        set.Properties().SetPropertyLong(rs::kPageType, ParseInteger(text), true);
        return;
    }
    const std::string className =
        m_handler->Properties().IsPropertyNull(p::handler::kClass)
            ? std::string()
            : m_handler->Properties().GetPropertyString(p::handler::kClass);
    const int index = m_lookup->GetPageTypeId(className, text);
    if (index >= 0 || (index == -1 && IsTrue(set, rs::kPageBuildBased))) {
        set.Properties().SetPropertyLong(rs::kPageType, index, true);
        return;
    }
    Report(
        Message("Page type [%s] in recordSet [%s] in handler [%s] could not be added (not "
                "found in HCD).",
                text, set.GetName(), m_handler->GetName()));
}

void CXmlConfigStoreParser::StartRecord(AttributeList& attributes) {
    if (m_recordSet == nullptr) return;
    m_record = nullptr;
    if (IsTrue(*m_recordSet, p::recordset::kDynRecdBased)) return;
    const std::string name = Attr(attributes, u"name");
    if (name.empty()) return;
    try {
        m_record = &m_recordSet->Records().Add(name);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        Report(
            Message("Record [%s] in recordset [%s] handler [%s] could not be added (already "
                    "exists).",
                    name, m_recordSet->GetName(), m_handler->GetName()));
        return;
    } catch (const nvlcmn::CAddRefusedException&) {
        Report(
            Message("Record [%s] in recordset [%s] handler [%s] could not be added (invalid "
                    "name).",
                    name, m_recordSet->GetName(), m_handler->GetName()));
        return;
    }
    ReadText(*m_record, p::record::kComment, attributes, u"comment");
}

void CXmlConfigStoreParser::StartField(AttributeList& attributes) {
    namespace f = p::field;
    if (m_recordSet == nullptr) return;
    const std::string name = Attr(attributes, u"name");
    if (name.empty()) return;
    nvlcfg::CField* field = nullptr;
    try {
        field = &m_recordSet->Fields().Add(name);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        Report(
            Message("Field [%s] in record set [%s] handler [%s] could not be added (already "
                    "exists).",
                    name, m_recordSet->GetName(), m_handler->GetName()));
        return;
    } catch (const nvlcmn::CAddRefusedException&) {
        Report(
            Message("Field [%s] in record set [%s] handler [%s] could not be added (invalid "
                    "name).",
                    name, m_recordSet->GetName(), m_handler->GetName()));
        return;
    }
    ReadInteger(*field, f::kLength, attributes, u"length");
    ReadText(*field, f::kSource, attributes, u"source");
    ReadText(*field, f::kSourceField, attributes, u"sourcefield");
    ReadText(*field, f::kComment, attributes, u"comment");
    if (IsTrue(*m_recordSet, p::recordset::kPageBased)) {
        ReadInteger(*field, f::kRow, attributes, u"row");
        ReadInteger(*field, f::kCol, attributes, u"col");
    }
    ReadBoolean(*field, f::kCalculated, attributes, u"calculated", false);
    ReadText(*field, f::kFormula, attributes, u"formula");
    ReadBoolean(*field, f::kContributed, attributes, u"contributed", true);
    const std::string schedule = Attr(attributes, u"derivedschedule");
    field->Properties().SetPropertyString(f::kDerivedSchedule,
                                          schedule.empty() ? std::string("Field") : schedule, true);
    ReadInteger(*field, f::kHistorySize, attributes, u"historysize");
    ReadText(*field, f::kFormattingStyle, attributes, u"format");
    ReadText(*field, f::kAlignment, attributes, u"alignment");
    ReadInteger(*field, f::kScaleFactor, attributes, u"scale");
    ReadText(*field, f::kMappedFormat, attributes, u"mappedformat");
}

void CXmlConfigStoreParser::StartSourceMapping(AttributeList& attributes) {
    if (m_recordSet == nullptr || m_record == nullptr ||
        IsTrue(*m_recordSet, p::recordset::kDynRecdBased))
        return;
    const std::string name = Attr(attributes, u"source");
    if (name.empty()) return;
    nvlcfg::CSourceMapping* mapping = nullptr;
    try {
        mapping = &m_record->SourceMappings().Add(name);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        Report(
            Message("SourceMapping [%s] in record [%s] record set [%s] handler [%s] could not "
                    "be added (already exists).",
                    name, m_record->GetName(), m_recordSet->GetName(), m_handler->GetName()));
        return;
    } catch (const nvlcmn::CAddRefusedException&) {
        Report(
            Message("SourceMapping [%s] in record [%s] record set [%s] handler [%s] could not "
                    "be added (invalid name).",
                    name, m_record->GetName(), m_recordSet->GetName(), m_handler->GetName()));
        return;
    }
    ReadRequiredText(*mapping, p::mapping::kRecord, attributes, u"record");
}

void CXmlConfigStoreParser::StartSource(AttributeList& attributes) {
    namespace s = p::source;
    if (m_recordSet == nullptr) return;
    const std::string name = Attr(attributes, u"name");
    if (name.empty()) return;
    nvlcfg::CSource* source = nullptr;
    try {
        source = &m_recordSet->Sources().Add(name);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        Report(
            Message("Source [%s] in record set [%s] handler [%s] could not be added (already "
                    "exists).",
                    name, m_recordSet->GetName(), m_handler->GetName()));
        return;
    } catch (const nvlcmn::CAddRefusedException&) {
        Report(
            Message("Source [%s] in record set [%s] handler [%s] could not be added (invalid "
                    "name).",
                    name, m_recordSet->GetName(), m_handler->GetName()));
        return;
    }
    ReadRequiredText(*source, s::kHandler, attributes, u"sourcehandler");
    ReadRequiredText(*source, s::kRecordSet, attributes, u"sourcerecordset", true);
    ReadText(*source, s::kComment, attributes, u"comment");
    const std::string field = Attr(attributes, u"dynrecnamesourcefield");
    if (!field.empty()) {
        source->Properties().SetPropertyString(s::kDRNameSourceField, field, true);
        m_recordSet->Properties().SetPropertyString(p::recordset::kDRNameSourceField, field, true);
    }
}

// --- Property blocks -------------------------------------------------------------------------

void CXmlConfigStoreParser::IndentBlock() {
    m_block.append(m_propertyDepth, '\t');
}

void CXmlConfigStoreParser::StartProperty(AttributeList& attributes) {
    IndentBlock();
    m_block += "<property name=\"";
    m_block += btl::EscapeXMLChars(Attr(attributes, u"name"));
    m_block += '"';
    const std::string value = Attr(attributes, u"value");
    if (!value.empty()) {
        m_block += " value=\"";
        m_block += btl::EscapeXMLChars(value);
        m_block += "\"/>\n";
        m_selfClosed = true;
    } else {
        m_block += ">\n";
        ++m_propertyDepth;
    }
}

void CXmlConfigStoreParser::EndBlock() {
    m_blockOpen = false;
    if (m_block.empty()) return;
    m_block.pop_back();
    const unsigned id = m_openBlock->propertyId;
    switch (m_openBlockLevel) {
        case EBlockLevel::Handler:
            if (m_handler) m_handler->Properties().SetPropertyString(id, m_block, true);
            break;
        case EBlockLevel::RecordSet:
            if (m_recordSet) m_recordSet->Properties().SetPropertyString(id, m_block, true);
            break;
        case EBlockLevel::Record:
            if (m_record) m_record->Properties().SetPropertyString(id, m_block, true);
            break;
    }
}

void CXmlConfigStoreParser::startElement(const XMLCh* const name, AttributeList& attributes) {
    if (Is(name, u"plxconfig") || Is(name, u"nuvolarconfig") || Is(name, u"partition")) return;
    if (Is(name, u"handler")) {
        StartHandler(attributes);
        m_open.push_back({EBlockLevel::Handler, m_handler != nullptr});
    } else if (Is(name, u"recordset")) {
        const bool inHandler = m_handler != nullptr;
        if (inHandler) StartRecordSet(attributes);
        m_open.push_back({EBlockLevel::RecordSet, inHandler && m_recordSet != nullptr});
    } else if (Is(name, u"record")) {
        const bool inRecordSet = m_recordSet != nullptr;
        if (inRecordSet) StartRecord(attributes);
        m_open.push_back({EBlockLevel::Record, inRecordSet && m_record != nullptr});
    } else if (Is(name, u"field")) {
        StartField(attributes);
    } else if (Is(name, u"recordsource")) {
        StartSourceMapping(attributes);
    } else if (Is(name, u"recordsetsource")) {
        StartSource(attributes);
    } else if (Is(name, u"property")) {
        if (m_blockOpen) StartProperty(attributes);
    } else if (Is(name, u"value")) {
        if (m_blockOpen) {
            IndentBlock();
            m_block += "<value>";
        }
    } else if (!m_open.empty() && !m_blockOpen) {
        const std::string element = XMLChToString(name);
        const SOpenItem& owner = m_open.back();
        const SBlockDef* block = FindBlock(owner.level, element.data(), element.size());
        if (block != nullptr && owner.added) {
            m_block.clear();
            m_propertyDepth = 0;
            m_selfClosed = false;
            m_blockOpen = true;
            m_openBlock = block;
            m_openBlockLevel = owner.level;
        }
    }
}

void CXmlConfigStoreParser::endElement(const XMLCh* const name) {
    if (Is(name, u"value")) {
        if (m_blockOpen) m_block += "</value>\n";
    } else if (Is(name, u"property")) {
        if (m_blockOpen) {
            if (m_selfClosed) {
                m_selfClosed = false;
            } else {
                if (m_propertyDepth > 0) --m_propertyDepth;
                IndentBlock();
                m_block += "</property>\n";
            }
        }
    } else if (m_blockOpen && EqualsAscii(name, m_openBlock->element)) {
        EndBlock();
    }
    if (Is(name, u"handler")) {
        m_handler = nullptr;
        if (!m_open.empty()) m_open.pop_back();
    } else if (Is(name, u"recordset")) {
        m_recordSet = nullptr;
        if (!m_open.empty()) m_open.pop_back();
    } else if (Is(name, u"record")) {
        m_record = nullptr;
        if (!m_open.empty()) m_open.pop_back();
    }
}

void CXmlConfigStoreParser::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (!m_blockOpen || length == 0 || chars[0] == u'\n') return;
    m_block += btl::EscapeXMLChars(XMLChToString(chars, length));
}

// --- Errors ----------------------------------------------------------------------------------

void CXmlConfigStoreParser::warning(const xercesc::SAXParseException& e) {
    const std::string message = XMLChToString(e.getMessage());
    btl::LogWarn("XML Parser warning [%s Ln:%u Col:%u]", message.c_str(),
                 static_cast<unsigned>(e.getLineNumber()),
                 static_cast<unsigned>(e.getColumnNumber()));
}

void CXmlConfigStoreParser::error(const xercesc::SAXParseException& e) {
    const std::string message = XMLChToString(e.getMessage());
    btl::LogWarn("XML Parser error [%s Ln:%u Col:%u]", message.c_str(),
                 static_cast<unsigned>(e.getLineNumber()),
                 static_cast<unsigned>(e.getColumnNumber()));
}

void CXmlConfigStoreParser::fatalError(const xercesc::SAXParseException& e) {
    const std::string message = XMLChToString(e.getMessage());
    btl::LogErr("XML Parser error [%s Ln:%u Col:%u], unable to continue", message.c_str(),
                static_cast<unsigned>(e.getLineNumber()),
                static_cast<unsigned>(e.getColumnNumber()));
    throw CXmlConfigStoreException();
}
