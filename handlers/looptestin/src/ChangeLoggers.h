#pragma once

// What the test handler in output mode writes into its log, so that a tester sees what the
// framework delivered:
//  - CUpdateLogger: every record update and image of the output layer (layer 0), at protocol
//    level, one entry per record with one line per field: "Update for Record Set [S], Record
//    [R]:" then "\r\n  BID = [1.5]" for each field, in the order the fields were reported;
//  - CLogAddsAndDrops: every record set, record and field definition added or removed, at
//    debug level.
// The logging level filters both. One instance of each per program.
//
// Threads: the handler's event-loop thread, inside the data model's notifications.

#include <PlexaroCore/DataChange.h>

#include <string>

namespace looptest {

class CUpdateLogger : public nvldata::IDataChangeValues {
public:
    // The program's one instance, made on first use.
    static CUpdateLogger& Instance();

    // Registers for value changes of layer 0 of `data`, once per model.
    void Register(nvldata::CData& data);
    void Deregister(nvldata::CData& data);

    void OnRecordUpdateBegin(const nvldata::CRecordSet& recordSet,
                             nvldata::CRecord& record) override;
    void OnRecordUpdateEnd(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) override;
    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;
    // A partial change shows the field's whole new value.
    void OnFieldUpdatePartial(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                              const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                              std::uint64_t layer, std::uint64_t from, std::uint64_t to) override;

    // "Image" for the initial configuration, image, resync and refresh transactions; "Update"
    // for every other type.
    static const char* KindOf(nvldata::CDataXactInfo::EXactType type);

private:
    CUpdateLogger() = default;

    nvldata::CData* m_data = nullptr;
    std::string m_fields;
};

class CLogAddsAndDrops : public nvldata::IDataChange {
public:
    // The program's one instance, made on first use.
    static CLogAddsAndDrops& Instance();

    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override {}

    void OnDataEdit(const nvldata::CData&, nvldata::CData::PropIds) override {}
    void OnHandlerAdd(const nvldata::CHandler&) override {}
    void OnHandlerEdit(const nvldata::CHandler&, nvldata::CHandler::PropIds) override {}
    void OnHandlerRemove(const nvldata::CHandler&) override {}
    void OnHandlerRename(const nvldata::CHandler&, const std::string&) override {}
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                         nvldata::CRecordSet::PropIds) override {}
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                           const std::string&) override {}
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord&, const std::string&) override {}
    void OnRecordEdit(const nvldata::CHandler&, const nvldata::CRecordSet&, const nvldata::CRecord&,
                      nvldata::CRecord::PropIds) override {}
    void OnFieldDefAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                       const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CFieldDef&, nvldata::CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&, const std::string&) override {}

    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&, const nvldata::CFieldDef&,
                       const nvldata::CField&, std::uint64_t) override {}

private:
    CLogAddsAndDrops() = default;
};

}  // namespace looptest
