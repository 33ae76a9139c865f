#pragma once

// The configuration watcher (rebuilds page-builder record sets whose layouts or pages changed,
// once per configuration transaction) and the source data watcher (passes source value
// changes to the regions that show them and reacts to removals). Event-loop thread only.

#include "Common.h"

#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/DataChange.h>

#include <set>

namespace nvl::pagebuilder {

class CConfigWatcher : public nvlcfg::IConfigChange {
public:
    CConfigWatcher(nvlcfg::CHandler& handler, IConfigWatcherSink& sink);
    ~CConfigWatcher();
    CConfigWatcher(const CConfigWatcher&) = delete;
    CConfigWatcher& operator=(const CConfigWatcher&) = delete;

    void OnRecordAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                     const nvlcfg::CRecord&) override;
    void OnRecordEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs, const nvlcfg::CRecord&,
                      nvlcfg::CRecord::PropIds id) override;
    void OnRecordRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                        const nvlcfg::CRecord&) override;
    void OnRecordSetAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs) override;
    void OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                         nvlcfg::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs) override;
    void OnHandlerRemove(const nvlcfg::CHandler& handler) override;
    void OnConfigXactComplete(const nvlcfg::CConfig&) override;

private:
    bool IsOurs(const nvlcfg::CRecordSet& rs) const;
    void Collect(const nvlcfg::CRecordSet& rs, bool clear);

    std::set<const nvlcfg::CRecordSet*> m_rebuild;
    std::set<const nvlcfg::CRecordSet*> m_clear;
    nvlcfg::CHandler& m_handler;
    IConfigWatcherSink& m_sink;
};

class CDataWatcher : public nvldata::IDataChange {
public:
    CDataWatcher(nvldata::CHandler& handler, IDataWatcherSink& sink);
    ~CDataWatcher();
    CDataWatcher(const CDataWatcher&) = delete;
    CDataWatcher& operator=(const CDataWatcher&) = delete;

    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override {}
    void OnDataEdit(const nvldata::CData&, nvldata::CData::PropIds) override {}
    void OnHandlerAdd(const nvldata::CHandler&) override {}
    void OnHandlerEdit(const nvldata::CHandler&, nvldata::CHandler::PropIds) override {}
    void OnHandlerRemove(const nvldata::CHandler&) override {}
    void OnHandlerRename(const nvldata::CHandler&, const std::string&) override {}
    void OnRecordSetAdd(const nvldata::CHandler&, const nvldata::CRecordSet&) override {}
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                         nvldata::CRecordSet::PropIds) override {}
    void OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs) override;
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                           const std::string&) override {}
    void OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                     nvldata::CRecord&) override {}
    void OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord&, const std::string&) override {}
    void OnRecordEdit(const nvldata::CHandler&, const nvldata::CRecordSet&, const nvldata::CRecord&,
                      nvldata::CRecord::PropIds) override {}
    void OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                       const nvldata::CFieldDef&) override {}
    void OnFieldDefEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CFieldDef&, nvldata::CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&, const std::string&) override {}
    void OnFieldUpdate(const nvldata::CRecordSet& rs, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;

private:
    nvldata::CHandler& m_handler;
    IDataWatcherSink& m_sink;
};

}  // namespace nvl::pagebuilder
