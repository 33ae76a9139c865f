#pragma once

// nvldata::CConfigDataSync: builds the schema of a data model from a configuration (handlers,
// record sets, records and field definitions, named as in the configuration, with the
// properties the data side needs) and keeps it in step with every change of the configuration
// while it lives. Page-based record sets get one field definition per page row ("ROW01", ...)
// instead of their configuration fields; the configuration fields placed on a row decide the
// row's interested handlers, rebuilt after every configuration transaction.
//
// A null interested-handlers property means every handler, an empty array none. A null
// "PageBased" counts as false.
//
// Failures pass to the code that changed the configuration: a change for an item the data model
// lacks throws nvlcmn::CNotFoundException, an add of an existing name
// nvlcmn::CAlreadyExistsException, a wrongly typed read a property exception. Both models and
// this object belong to one thread; it must be destroyed before the configuration.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/Data.h>

#include <cstdint>
#include <string>

namespace nvldata {

class CConfigDataSync : public nvlcfg::IConfigEnum, public nvlcfg::IConfigChange {
public:
    // With `build`, enumerates the whole configuration into the (empty) data model and sets
    // the page-row interests; then registers with the configuration's change notifier.
    CConfigDataSync(nvlcfg::CConfig& config, CData& data, bool build);
    CConfigDataSync(const CConfigDataSync&) = delete;
    CConfigDataSync& operator=(const CConfigDataSync&) = delete;
    ~CConfigDataSync();

    // Makes the page rows of a data record set: drops every field definition that is not a row
    // 1..height, then makes (or keeps) "ROW01".."ROWnn" with the width as length, padded,
    // contributed, not calculated; logs the counts when anything was dropped or added.
    static void CreatePageRows(std::int32_t width, std::int32_t height, CRecordSet& recordSet);

    // Enumeration callbacks (the build).
    void OnEnumHandler(const nvlcfg::CHandler& handler) override;
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CRecord& record) override;
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field) override;

    // Change callbacks.
    void OnHandlerAdd(const nvlcfg::CHandler& handler) override;
    void OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) override;
    void OnHandlerRemove(const nvlcfg::CHandler& handler) override;
    void OnHandlerRename(const nvlcfg::CHandler& handler, const std::string& oldName) override;
    void OnRecordSetAdd(const nvlcfg::CHandler& handler,
                        const nvlcfg::CRecordSet& recordSet) override;
    void OnRecordSetEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         nvlcfg::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvlcfg::CHandler& handler,
                           const nvlcfg::CRecordSet& recordSet) override;
    void OnRecordSetRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                           const std::string& oldName) override;
    void OnRecordAdd(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CRecord& record) override;
    void OnRecordEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CRecord& record, nvlcfg::CRecord::PropIds id) override;
    void OnRecordRemove(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                        const nvlcfg::CRecord& record) override;
    void OnRecordRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                        const nvlcfg::CRecord& record, const std::string& oldName) override;
    void OnFieldAdd(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                    const nvlcfg::CField& field) override;
    void OnFieldEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field, nvlcfg::CField::PropIds id) override;
    void OnFieldRemove(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                       const nvlcfg::CField& field) override;
    void OnFieldRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                       const nvlcfg::CField& field, const std::string& oldName) override;
    void OnConfigXactComplete(const nvlcfg::CConfig& config) override;

private:
    void CreatePageRows(const nvlcfg::CRecordSet& config, CRecordSet& data);
    void BuildPageRowInterestedHandlers();
    CHandler& DataHandler(const std::string& name);
    CRecordSet& DataRecordSet(const std::string& handler, const std::string& recordSet);

    nvlcfg::CConfig& m_config;
    CData& m_data;
};

}  // namespace nvldata
