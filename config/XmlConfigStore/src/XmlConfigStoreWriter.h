#pragma once

// CXmlConfigStoreWriter: writes one configuration file while the configuration enumerates
// itself into it (handlers, then per record set its sources, fields and records, each record
// followed by its source mappings). It streams each element to the file as it arrives and
// keeps only the nesting state. An item that lacks a value the file's schema requires (a
// handler's class, a field's length, a source's handler or record set, a mapping's record) is
// reported with an error line naming it, and the file is not kept (Close gives false).
// Made for one file, on one thread; the configuration must not change meanwhile.

#include <string>
#include <string_view>

#include "ConfigBlocks.h"
#include "ConfigModel.h"
#include "ReplacingTextFile.h"

class IHCDLookup;

class CXmlConfigStoreWriter : public nvlcfg::IConfigEnum {
public:
    explicit CXmlConfigStoreWriter(IHCDLookup* lookup);
    ~CXmlConfigStoreWriter();
    CXmlConfigStoreWriter(const CXmlConfigStoreWriter&) = delete;
    CXmlConfigStoreWriter& operator=(const CXmlConfigStoreWriter&) = delete;

    // Starts the file (declaration and root start tag). False when it cannot be created; the
    // enumeration may still run, and Close then gives false.
    bool Open(const std::string& path);

    void OnEnumHandler(const nvlcfg::CHandler& handler) override;
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CSource& source) override;
    void OnEnumRecord(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CRecord& record) override;
    void OnSourceMapping(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CRecord& record,
                         const nvlcfg::CSourceMapping& mapping) override;
    void OnEnumField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field) override;

    // Ends every open element and the root and puts the file in place. True when the file
    // was created, every write succeeded, no item was refused, and it replaced the target.
    bool Close();

private:
    // Attribute list of the element being built: appended straight to the line buffer.
    void BeginTag(const char* name);
    void Attr(const char* name, std::string_view value);  // value escaped here
    void AttrLong(const char* name, int value);
    void AttrBool(const char* name, bool value);
    void WriteStartTag();                      // the tag built with BeginTag/Attr
    void WriteEmptyTag();                      // the same, as an empty element
    void WriteStartElement(const char* name);  // without attributes
    void WriteEndElement(const char* name, bool lineEnd);
    void WritePrivateBlock(const char* name, const std::string& text, EBlockLevel level);
    void Indent(unsigned tabs);

    void CloseRecordSetContent();
    void CloseRecordSet();
    void CloseHandler();
    void Refuse(const std::string& message);

    IHCDLookup* m_lookup;
    CReplacingTextFile m_file;
    std::string m_tag;  // the element being built, without "<" and ">"
    unsigned m_depth = 0;
    bool m_pendingLineEnd = false;
    bool m_opened = false;
    bool m_refused = false;
    bool m_handlersOpen = false;
    bool m_handlerOpen = false;
    bool m_recordSetsOpen = false;
    bool m_recordSetOpen = false;
    bool m_recordsOpen = false;
    bool m_recordOpen = false;
    bool m_fieldsOpen = false;
    bool m_sourcesOpen = false;
};
