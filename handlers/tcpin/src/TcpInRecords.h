#pragma once

// CTcpInRecords: what the handler's data functions do to its records. A static insert updates
// a record that the configuration holds in one of the handler's record sets; a dynamic insert,
// drop or synchronise works on a chain, a name under which one or more dynamic templates (and
// page-formatted templates) are grouped. Every change leaves through an ITcpInRecordWriter,
// which the handler implements on the classic adapter's upstream operations.
//
// Each operation answers true for "ACK" and false for "NAK". Plain object on the handler's
// thread; owns its templates.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DynTemplate.h"
#include "TcpInProtocol.h"

class CPFSRecordStore;

// Where the records' changes go.
class ITcpInRecordWriter {
public:
    virtual ~ITcpInRecordWriter() = default;
    // Writes the fields (names final) into the record on the input layer; true when written.
    virtual bool WriteRecord(const std::string& record, const std::string& recordSet,
                             const tcpin::TFieldList& fields, bool pageBased) = 0;
    // Removes a dynamic record from the data model.
    virtual void RemoveRecord(const std::string& record, const std::string& recordSet) = 0;
    // Whether the configured record set of that name is page-based.
    virtual bool IsPageBasedRecordSet(const std::string& recordSet) = 0;
    // One applied value, for the trace viewers (the field name as the contributor sent it).
    virtual void TraceValue(const std::string& record, const std::string& field,
                            const std::string& value) = 0;
};

class CTcpInRecords {
public:
    // `store` (page-formatted records and chains) may be null; neither is owned.
    CTcpInRecords(ITcpInRecordWriter& writer, CPFSRecordStore* store);
    ~CTcpInRecords();

    // Start-up: a dynamic template joins the end of its chain.
    void AddDynTemplate(std::unique_ptr<CDynTemplate> dynTemplate);
    // Start-up: the row field prefix of a page-based record set (may be empty).
    void SetRowFieldPrefix(const std::string& recordSet, const std::string& prefix);

    // The classic callbacks that keep the static-record index.
    void OnStaticRecordAdd(const std::string& recordSet, const std::string& record);
    void OnStaticRecordDrop(const std::string& recordSet, const std::string& record);
    // The record set of a static record, or null.
    const std::string* FindStaticRecordSet(const std::string& record) const;

    bool Insert(const std::string& record, const std::string& recordSet, tcpin::TFieldList& fields);
    bool DynamicInsert(const std::string& record, const std::string& chain,
                       tcpin::TFieldList& fields);
    bool DynamicDrop(const std::string& record, const std::string& chain);
    bool DynamicSync(const std::string& chain, tcpin::TFieldList& fields);
    // Empties every dynamic template's slots (the caller clears the records).
    void ClearTemplates();

    const std::vector<std::unique_ptr<CDynTemplate>>& GetTemplates() const { return m_templates; }

private:
    bool UpstreamRecord(const std::string& record, const std::string& recordSet,
                        const tcpin::TFieldList& fields, bool pageBased);

    ITcpInRecordWriter& m_writer;
    CPFSRecordStore* m_store;
    std::unordered_map<std::string, std::string> m_staticIndex;
    std::map<std::string, std::string> m_rowFieldPrefixes;
    std::unordered_map<std::string, std::vector<CDynTemplate*>> m_chains;
    std::vector<std::unique_ptr<CDynTemplate>> m_templates;
    tcpin::TFieldList m_renamed;  // reused by UpstreamRecord
    std::string m_rowField;
};
