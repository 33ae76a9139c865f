#include "XmlConfigStoreWriter.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>

#include "ConfigPropIds.h"
#include "XmlConfigStore/HCDLookup.h"

namespace p = xcfgprop;

namespace {

constexpr char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

template <class Item>
bool Has(const Item& item, unsigned id) {
    return !item.Properties().IsPropertyNull(id);
}
template <class Item>
const std::string& Str(const Item& item, unsigned id) {
    return item.Properties().GetPropertyString(id);
}
template <class Item>
bool HasText(const Item& item, unsigned id) {
    return Has(item, id) && !Str(item, id).empty();
}
template <class Item>
int Long(const Item& item, unsigned id) {
    return item.Properties().GetPropertyLong(id);
}
template <class Item>
bool IsTrue(const Item& item, unsigned id) {
    return Has(item, id) && item.Properties().GetPropertyBool(id);
}

// Appends `value` as an attribute value: the predefined entities for & < > " ', and a
// hexadecimal character reference for every byte of 0x80 and above, as btl::EscapeXMLChars
// writes them, and also for line feed, carriage return and tab, so that a multi-line text
// reads back as written instead of being normalised into spaces.
void AppendEscaped(std::string& out, std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    for (char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\n':
                out += "&#xa;";
                break;
            case '\r':
                out += "&#xd;";
                break;
            case '\t':
                out += "&#x9;";
                break;
            default:
                if (c >= 0x80) {
                    out += "&#x";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                    out += ';';
                } else {
                    out += ch;
                }
        }
    }
}

}  // namespace

CXmlConfigStoreWriter::CXmlConfigStoreWriter(IHCDLookup* lookup) : m_lookup(lookup) {
    m_tag.reserve(1024);
}

CXmlConfigStoreWriter::~CXmlConfigStoreWriter() = default;

bool CXmlConfigStoreWriter::Open(const std::string& path) {
    m_opened = m_file.Open(path);
    m_file.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    BeginTag("plxconfig");
    Attr("xmlns:xsi", kXsiNamespace);
    Attr("version", "1");
    WriteStartTag();
    return m_opened;
}

// --- Element primitives -----------------------------------------------------------------------

void CXmlConfigStoreWriter::Indent(unsigned tabs) {
    static const std::string kTabs(32, '\t');
    while (tabs > kTabs.size()) {
        m_file.Write(kTabs);
        tabs -= static_cast<unsigned>(kTabs.size());
    }
    m_file.Write(std::string_view(kTabs.data(), tabs));
}

void CXmlConfigStoreWriter::BeginTag(const char* name) {
    m_tag.assign(name);
}

void CXmlConfigStoreWriter::Attr(const char* name, std::string_view value) {
    m_tag += ' ';
    m_tag += name;
    m_tag += "=\"";
    AppendEscaped(m_tag, value);
    m_tag += '"';
}

void CXmlConfigStoreWriter::AttrLong(const char* name, int value) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    Attr(name, std::string_view(text, static_cast<size_t>(n)));
}

void CXmlConfigStoreWriter::AttrBool(const char* name, bool value) {
    Attr(name, value ? "true" : "false");
}

void CXmlConfigStoreWriter::WriteStartTag() {
    if (m_depth > 0 && m_pendingLineEnd) m_file.Write('\n');
    Indent(m_depth);
    m_file.Write('<');
    m_file.Write(m_tag);
    m_file.Write('>');
    ++m_depth;
    m_pendingLineEnd = true;
}

void CXmlConfigStoreWriter::WriteEmptyTag() {
    if (m_depth > 0 && m_pendingLineEnd) m_file.Write('\n');
    Indent(m_depth);
    m_file.Write('<');
    m_file.Write(m_tag);
    m_file.Write("/>\n");
    m_pendingLineEnd = false;
}

void CXmlConfigStoreWriter::WriteStartElement(const char* name) {
    BeginTag(name);
    WriteStartTag();
}

void CXmlConfigStoreWriter::WriteEndElement(const char* name, bool lineEnd) {
    if (!m_pendingLineEnd && m_depth != 1) Indent(m_depth - 1);
    m_file.Write("</");
    m_file.Write(name);
    m_file.Write('>');
    if (lineEnd) m_file.Write('\n');
    --m_depth;
    m_pendingLineEnd = false;
}

void CXmlConfigStoreWriter::WritePrivateBlock(const char* name, const std::string& text,
                                              EBlockLevel level) {
    const unsigned tabs = level == EBlockLevel::Handler     ? 4
                          : level == EBlockLevel::RecordSet ? 6
                                                            : 8;
    WriteStartElement(name);
    m_file.Write('\n');
    Indent(tabs);
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        m_file.Write(std::string_view(text).substr(start, lf + 1 - start));
        Indent(tabs);
        start = lf + 1;
    }
    m_file.Write(std::string_view(text).substr(start));
    m_file.Write('\n');
    m_pendingLineEnd = false;
    WriteEndElement(name, true);
}

// --- Closing what the enumeration has left ---------------------------------------------------

void CXmlConfigStoreWriter::CloseRecordSetContent() {
    if (m_sourcesOpen) {
        WriteEndElement("recordsetsources", true);
        m_sourcesOpen = false;
    }
    if (m_fieldsOpen) {
        WriteEndElement("fields", true);
        m_fieldsOpen = false;
    }
    if (m_recordOpen) {
        WriteEndElement("record", true);
        m_recordOpen = false;
    }
    if (m_recordsOpen) {
        WriteEndElement("records", true);
        m_recordsOpen = false;
    }
}

void CXmlConfigStoreWriter::CloseRecordSet() {
    if (!m_recordSetOpen) return;
    CloseRecordSetContent();
    WriteEndElement("recordset", true);
    m_recordSetOpen = false;
}

void CXmlConfigStoreWriter::CloseHandler() {
    if (!m_handlerOpen) return;
    if (m_recordSetsOpen) {
        CloseRecordSet();
        WriteEndElement("recordsets", true);
        m_recordSetsOpen = false;
    }
    WriteEndElement("handler", true);
    m_handlerOpen = false;
}

void CXmlConfigStoreWriter::Refuse(const std::string& message) {
    btl::LogErr("%s", message.c_str());
    m_refused = true;
}

// --- Items -----------------------------------------------------------------------------------

void CXmlConfigStoreWriter::OnEnumHandler(const nvlcfg::CHandler& handler) {
    CloseHandler();
    if (!m_handlersOpen) {
        WriteStartElement("handlers");
        m_handlersOpen = true;
    }
    if (!HasText(handler, p::handler::kClass)) {
        std::string message;
        btl::FormatString(message, "Handler [%s] cannot be saved: it has no class.",
                          handler.GetName().c_str());
        Refuse(message);
    }
    BeginTag("handler");
    Attr("name", handler.GetName());
    if (Has(handler, p::handler::kClass)) Attr("class", Str(handler, p::handler::kClass));
    if (HasText(handler, p::handler::kComment)) Attr("comment", Str(handler, p::handler::kComment));
    if (HasText(handler, p::handler::kPartition))
        Attr("partitionname", Str(handler, p::handler::kPartition));
    if (Has(handler, p::handler::kFiltering) && Long(handler, p::handler::kFiltering) != 0)
        AttrLong("filtering", Long(handler, p::handler::kFiltering));
    if (Has(handler, p::handler::kDelayedPageImages))
        AttrBool("delayedpageimages", IsTrue(handler, p::handler::kDelayedPageImages));
    Attr("version", "1");
    WriteStartTag();
    m_handlerOpen = true;
    for (const SBlockDef& block : kHandlerBlocks)
        if (HasText(handler, block.propertyId))
            WritePrivateBlock(block.element, Str(handler, block.propertyId), EBlockLevel::Handler);
}

void CXmlConfigStoreWriter::OnEnumRecordSet(const nvlcfg::CHandler& handler,
                                            const nvlcfg::CRecordSet& recordSet) {
    namespace rs = p::recordset;
    CloseRecordSet();
    if (!m_recordSetsOpen) {
        WriteStartElement("recordsets");
        m_recordSetsOpen = true;
    }
    const bool dynamic = IsTrue(recordSet, rs::kDynRecdBased);
    const bool pageBased = IsTrue(recordSet, rs::kPageBased);
    const bool pageBuild = IsTrue(recordSet, rs::kPageBuildBased);
    BeginTag("recordset");
    Attr("name", recordSet.GetName());
    if (HasText(recordSet, rs::kComment)) Attr("comment", Str(recordSet, rs::kComment));
    AttrBool("dynamic", dynamic);
    if (dynamic) AttrBool("dynamicfields", IsTrue(recordSet, rs::kDynFldBased));
    AttrBool("pagebased", pageBased);
    AttrBool("dynamicpage", IsTrue(recordSet, rs::kDynamicPage));
    AttrBool("pagebuildbased", pageBuild);
    if (dynamic && Has(recordSet, rs::kMaxDynRecs))
        AttrLong("maxdynrecs", Long(recordSet, rs::kMaxDynRecs));
    if ((pageBased || pageBuild) && Has(recordSet, rs::kPageType)) {
        const int index = Long(recordSet, rs::kPageType);
        std::string name;
        if (Has(handler, p::handler::kClass)) {
            if (index == -1 && pageBuild)
                name = "Custom";
            else
                name = m_lookup->GetPageTypeName(Str(handler, p::handler::kClass), index);
        }
        if (name.empty())
            AttrLong("pagetype", index);
        else
            Attr("pagetype", name);
    }
    if (Has(recordSet, rs::kFiltering) && Long(recordSet, rs::kFiltering) != 0)
        AttrLong("filtering", Long(recordSet, rs::kFiltering));
    Attr("version", "1");
    WriteStartTag();
    m_recordSetOpen = true;
    for (const SBlockDef& block : kRecordSetBlocks)
        if (HasText(recordSet, block.propertyId))
            WritePrivateBlock(block.element, Str(recordSet, block.propertyId),
                              EBlockLevel::RecordSet);
}

void CXmlConfigStoreWriter::OnEnumSource(const nvlcfg::CHandler& handler,
                                         const nvlcfg::CRecordSet& recordSet,
                                         const nvlcfg::CSource& source) {
    namespace s = p::source;
    if (!m_sourcesOpen) {
        if (m_fieldsOpen) {
            WriteEndElement("fields", true);
            m_fieldsOpen = false;
        }
        if (m_recordOpen) {
            WriteEndElement("record", true);
            m_recordOpen = false;
        }
        if (m_recordsOpen) {
            WriteEndElement("records", true);
            m_recordsOpen = false;
        }
        WriteStartElement("recordsetsources");
        m_sourcesOpen = true;
    }
    for (const auto& [id, what] : {std::pair{s::kHandler, "source handler"},
                                   std::pair{s::kRecordSet, "source record set"}}) {
        if (!Has(source, id)) {
            std::string message;
            btl::FormatString(message,
                              "Source [%s] in record set [%s] handler [%s] cannot be saved: it "
                              "has no %s.",
                              source.GetName().c_str(), recordSet.GetName().c_str(),
                              handler.GetName().c_str(), what);
            Refuse(message);
        }
    }
    BeginTag("recordsetsource");
    Attr("name", source.GetName());
    if (Has(source, s::kHandler)) Attr("sourcehandler", Str(source, s::kHandler));
    if (Has(source, s::kRecordSet)) Attr("sourcerecordset", Str(source, s::kRecordSet));
    if (HasText(source, s::kComment)) Attr("comment", Str(source, s::kComment));
    if (HasText(source, s::kDRNameSourceField))
        Attr("dynrecnamesourcefield", Str(source, s::kDRNameSourceField));
    WriteEmptyTag();
}

void CXmlConfigStoreWriter::OnEnumField(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet,
                                        const nvlcfg::CField& field) {
    namespace f = p::field;
    if (!m_fieldsOpen) {
        if (m_sourcesOpen) {
            WriteEndElement("recordsetsources", true);
            m_sourcesOpen = false;
        }
        if (m_recordOpen) {
            WriteEndElement("record", true);
            m_recordOpen = false;
        }
        if (m_recordsOpen) {
            WriteEndElement("records", true);
            m_recordsOpen = false;
        }
        WriteStartElement("fields");
        m_fieldsOpen = true;
    }
    if (!Has(field, f::kLength)) {
        std::string message;
        btl::FormatString(message,
                          "Field [%s] in record set [%s] handler [%s] cannot be saved: it has no "
                          "length.",
                          field.GetName().c_str(), recordSet.GetName().c_str(),
                          handler.GetName().c_str());
        Refuse(message);
    }
    const bool pageBased = IsTrue(recordSet, p::recordset::kPageBased);
    BeginTag("field");
    Attr("name", field.GetName());
    if (Has(field, f::kLength)) AttrLong("length", Long(field, f::kLength));
    if (pageBased && Has(field, f::kRow)) AttrLong("row", Long(field, f::kRow));
    if (pageBased && Has(field, f::kCol)) AttrLong("col", Long(field, f::kCol));
    if (Has(field, f::kSource)) Attr("source", Str(field, f::kSource));
    if (Has(field, f::kSourceField)) Attr("sourcefield", Str(field, f::kSourceField));
    if (HasText(field, f::kFormattingStyle)) Attr("format", Str(field, f::kFormattingStyle));
    if (HasText(field, f::kAlignment)) Attr("alignment", Str(field, f::kAlignment));
    if (Has(field, f::kScaleFactor) && Long(field, f::kScaleFactor) != 0)
        AttrLong("scale", Long(field, f::kScaleFactor));
    if (HasText(field, f::kMappedFormat)) Attr("mappedformat", Str(field, f::kMappedFormat));
    if (IsTrue(field, f::kCalculated)) {
        Attr("calculated", "true");
        if (Has(field, f::kDerivedSchedule))
            Attr("derivedschedule", Str(field, f::kDerivedSchedule));
        if (HasText(field, f::kFormula)) Attr("formula", Str(field, f::kFormula));
    }
    if (Has(field, f::kHistorySize) && Long(field, f::kHistorySize) > 0)
        AttrLong("historysize", Long(field, f::kHistorySize));
    if (Has(field, f::kContributed) && !field.Properties().GetPropertyBool(f::kContributed))
        Attr("contributed", "false");
    if (HasText(field, f::kComment)) Attr("comment", Str(field, f::kComment));
    WriteEmptyTag();
}

void CXmlConfigStoreWriter::OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                         const nvlcfg::CRecord& record) {
    namespace r = p::record;
    if (!m_recordsOpen) {
        if (m_sourcesOpen) {
            WriteEndElement("recordsetsources", true);
            m_sourcesOpen = false;
        }
        if (m_fieldsOpen) {
            WriteEndElement("fields", true);
            m_fieldsOpen = false;
        }
        WriteStartElement("records");
        m_recordsOpen = true;
    } else if (m_recordOpen) {
        WriteEndElement("record", true);
        m_recordOpen = false;
    }
    BeginTag("record");
    Attr("name", record.GetName());
    if (HasText(record, r::kComment)) Attr("comment", Str(record, r::kComment));
    if (record.SourceMappings().empty() && !Has(record, r::kStaticText) &&
        !Has(record, r::kPageBuilder)) {
        WriteEmptyTag();
        return;
    }
    WriteStartTag();
    m_recordOpen = true;
    for (const SBlockDef& block : kRecordBlocks)
        if (HasText(record, block.propertyId))
            WritePrivateBlock(block.element, Str(record, block.propertyId), EBlockLevel::Record);
}

void CXmlConfigStoreWriter::OnSourceMapping(const nvlcfg::CHandler& handler,
                                            const nvlcfg::CRecordSet& recordSet,
                                            const nvlcfg::CRecord& record,
                                            const nvlcfg::CSourceMapping& mapping) {
    if (!Has(mapping, p::mapping::kRecord)) {
        std::string message;
        btl::FormatString(message,
                          "SourceMapping [%s] in record [%s] record set [%s] handler [%s] cannot "
                          "be saved: it has no record.",
                          mapping.GetName().c_str(), record.GetName().c_str(),
                          recordSet.GetName().c_str(), handler.GetName().c_str());
        Refuse(message);
    }
    BeginTag("recordsource");
    Attr("source", mapping.GetName());
    if (Has(mapping, p::mapping::kRecord)) Attr("record", Str(mapping, p::mapping::kRecord));
    WriteEmptyTag();
}

bool CXmlConfigStoreWriter::Close() {
    if (m_handlersOpen) {
        CloseHandler();
        WriteEndElement("handlers", true);
        m_handlersOpen = false;
    }
    WriteEndElement("plxconfig", false);
    if (!m_opened) return false;
    if (m_refused) {
        m_file.Abandon();
        return false;
    }
    return m_file.Commit();
}
