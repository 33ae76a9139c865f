#include "Watchers.h"

#include "ConfigBuilder.h"

#include <PlexaroCore/Config.h>

#include <Brantel/BTLLogging.h>

namespace nvl::pagebuilder {

CConfigWatcher::CConfigWatcher(nvlcfg::CHandler& handler, IConfigWatcherSink& sink)
    : m_handler(handler), m_sink(sink) {
    m_handler.GetParent().GetChangeNotifier().Register(*this);
}

CConfigWatcher::~CConfigWatcher() {
    m_handler.GetParent().GetChangeNotifier().Deregister(*this);
    m_rebuild.clear();
    m_clear.clear();
}

bool CConfigWatcher::IsOurs(const nvlcfg::CRecordSet& rs) const {
    return &rs.GetParent() == &m_handler && IsPageBuilderRecordSet(rs);
}

void CConfigWatcher::Collect(const nvlcfg::CRecordSet& rs, bool clear) {
    if (!IsOurs(rs)) return;
    m_rebuild.insert(&rs);
    if (clear) m_clear.insert(&rs);
}

void CConfigWatcher::OnRecordAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                                 const nvlcfg::CRecord&) {
    Collect(rs, true);
}

void CConfigWatcher::OnRecordEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                                  const nvlcfg::CRecord&, nvlcfg::CRecord::PropIds id) {
    if (id == nvlcfg::CRecord::PageBuilder) Collect(rs, true);
}

void CConfigWatcher::OnRecordRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                                    const nvlcfg::CRecord&) {
    Collect(rs, false);
}

void CConfigWatcher::OnRecordSetAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs) {
    Collect(rs, true);
}

void CConfigWatcher::OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                                     nvlcfg::CRecordSet::PropIds id) {
    if (id == nvlcfg::CRecordSet::PageBuildCfg) Collect(rs, true);
}

// A record set removed in the same transaction must not be used at its end.
void CConfigWatcher::OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs) {
    m_rebuild.erase(&rs);
    m_clear.erase(&rs);
}

void CConfigWatcher::OnHandlerRemove(const nvlcfg::CHandler& handler) {
    if (&handler != &m_handler) return;
    m_rebuild.clear();
    m_clear.clear();
}

void CConfigWatcher::OnConfigXactComplete(const nvlcfg::CConfig&) {
    for (const nvlcfg::CRecordSet* rs : m_clear) m_sink.ClearRecordSet(rs->GetName());
    m_clear.clear();
    // Entries stay until rebuilt: a rebuild that throws leaves the rest for the next
    // transaction.
    while (!m_rebuild.empty()) {
        const nvlcfg::CRecordSet* rs = *m_rebuild.begin();
        m_sink.RebuildRecordSet(*rs);
        m_rebuild.erase(rs);
    }
}

CDataWatcher::CDataWatcher(nvldata::CHandler& handler, IDataWatcherSink& sink)
    : m_handler(handler), m_sink(sink) {
    m_handler.GetChangeNotifier().RegisterSchema(*this);
    m_handler.GetChangeNotifier().RegisterValues(*this, 0);
}

CDataWatcher::~CDataWatcher() {
    m_handler.GetChangeNotifier().DeregisterSchema(*this);
    m_handler.GetChangeNotifier().DeregisterValues(*this, 0);
}

void CDataWatcher::OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                                 const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                                 std::uint64_t layer) {
    if (layer != 0) return;
    m_sink.OnSourceValue(record, fieldDef, field.GetValue(0));
}

void CDataWatcher::OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs) {
    if (IsPageBuilderDataRecordSet(rs)) {
        btl::LogDbg("Page builder record set [%s] removed.", rs.GetName().c_str());
        m_sink.OnPageRecordSetRemoved(rs);
    } else if (IsStaticDataRecordSet(rs)) {
        btl::LogDbg("Page builder static source record set [%s] removed.", rs.GetName().c_str());
        rs.Records().ForEachItem([this](nvldata::CRecord& r) { m_sink.OnSourceRecordRemoved(r); });
        rs.FieldDefs().ForEachItem(
            [this](nvldata::CFieldDef& d) { m_sink.OnSourceFieldDefRemoved(d); });
    } else {
        // Fixed regions may show records of any record set; those left when their record set
        // goes must not outlive it.
        rs.Records().ForEachItem([this](nvldata::CRecord& r) { m_sink.OnSourceRecordRemoved(r); });
    }
}

void CDataWatcher::OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs,
                                  nvldata::CRecord& record) {
    if (IsStaticDataRecordSet(rs)) {
        btl::LogDbg("Page builder static source record [%s] in record set [%s] removed.",
                    record.GetName().c_str(), rs.GetName().c_str());
        m_sink.OnSourceRecordRemoved(record);
    } else if (IsPageBuilderDataRecordSet(rs)) {
        btl::LogDbg("Page builder record [%s] in record set [%s] removed.",
                    record.GetName().c_str(), rs.GetName().c_str());
        m_sink.OnPageRecordRemoved(record);
    } else {
        // Dynamic areas have already released their regions of this record (the tracker hears
        // of the removal first); fixed regions that show it are blanked and dropped here.
        m_sink.OnSourceRecordRemoved(record);
    }
}

void CDataWatcher::OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs,
                                    const nvldata::CFieldDef& fieldDef) {
    if (IsStaticDataRecordSet(rs)) {
        btl::LogDbg("Page builder static source field def [%s] in record set [%s] removed.",
                    fieldDef.GetName().c_str(), rs.GetName().c_str());
        m_sink.OnSourceFieldDefRemoved(fieldDef);
    } else if (IsPageBuilderDataRecordSet(rs)) {
        btl::LogDbg("Page builder field def [%s] in record set [%s] removed.",
                    fieldDef.GetName().c_str(), rs.GetName().c_str());
        m_sink.OnPageFieldDefRemoved(fieldDef);
    } else {
        m_sink.OnSourceFieldDefRemoved(fieldDef);
    }
}

}  // namespace nvl::pagebuilder
