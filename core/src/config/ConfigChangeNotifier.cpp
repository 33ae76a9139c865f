#include <PlexaroCore/Config.h>

#include <algorithm>

namespace nvlcfg {

namespace {

const CRecordSet& RecordSetOf(const CRecordSet& recordSet) {
    return recordSet;
}
const CRecordSet& RecordSetOf(const CField& field) {
    return field.GetParent();
}
const CRecordSet& RecordSetOf(const CRecord& record) {
    return record.GetParent();
}
const CRecordSet& RecordSetOf(const CSource& source) {
    return source.GetParent();
}
const CRecordSet& RecordSetOf(const CSourceMapping& mapping) {
    return mapping.GetParent().GetParent();
}

}  // namespace

CConfigChangeNotifier::CConfigChangeNotifier(bool forwardToRecordSet)
    : m_forward(forwardToRecordSet) {}

CConfigChangeNotifier::~CConfigChangeNotifier() = default;

void CConfigChangeNotifier::Register(IConfigChange& listener) {
    Deregister(listener);
    m_listeners.push_back(&listener);
}

void CConfigChangeNotifier::Deregister(IConfigChange& listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), &listener),
                      m_listeners.end());
}

template <class F>
void CConfigChangeNotifier::Deliver(F&& call) const {
    // By position: listeners may register or deregister others while they are called.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) call(*m_listeners[i]);
}

// Add

bool CConfigChangeNotifier::OnAdd(const CHandler& handler) const {
    if (!CHandler::IsValidName(handler.GetName())) return false;
    Deliver([&](IConfigChange& l) { l.OnHandlerAdd(handler); });
    return true;
}

bool CConfigChangeNotifier::OnAdd(const CRecordSet& recordSet) const {
    if (!CRecordSet::IsValidName(recordSet.GetName())) return false;
    Deliver([&](IConfigChange& l) { l.OnRecordSetAdd(recordSet.GetParent(), recordSet); });
    return true;
}

bool CConfigChangeNotifier::OnAdd(const CField& field) const {
    if (!CField::IsValidName(field.GetName())) return false;
    const CRecordSet& rs = field.GetParent();
    Deliver([&](IConfigChange& l) { l.OnFieldAdd(rs.GetParent(), rs, field); });
    if (m_forward) rs.GetChangeNotifier().OnAdd(field);
    return true;
}

bool CConfigChangeNotifier::OnAdd(const CRecord& record) const {
    if (!CRecord::IsValidName(record.GetName())) return false;
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) { l.OnRecordAdd(rs.GetParent(), rs, record); });
    if (m_forward) rs.GetChangeNotifier().OnAdd(record);
    return true;
}

bool CConfigChangeNotifier::OnAdd(const CSource& source) const {
    if (!CSource::IsValidName(source.GetName())) return false;
    const CRecordSet& rs = source.GetParent();
    Deliver([&](IConfigChange& l) { l.OnSourceAdd(rs.GetParent(), rs, source); });
    if (m_forward) rs.GetChangeNotifier().OnAdd(source);
    return true;
}

bool CConfigChangeNotifier::OnAdd(const CSourceMapping& mapping) const {
    if (!CSourceMapping::IsValidName(mapping.GetName())) return false;
    const CRecord& record = mapping.GetParent();
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) { l.OnSourceMappingAdd(rs.GetParent(), rs, record, mapping); });
    if (m_forward) rs.GetChangeNotifier().OnAdd(mapping);
    return true;
}

// Remove

void CConfigChangeNotifier::OnRemove(const CHandler& handler) const {
    Deliver([&](IConfigChange& l) { l.OnHandlerRemove(handler); });
}

void CConfigChangeNotifier::OnRemove(const CRecordSet& rs) const {
    Deliver([&](IConfigChange& l) { l.OnRecordSetRemove(rs.GetParent(), rs); });
    if (m_forward) RecordSetOf(rs).GetChangeNotifier().OnRemove(rs);
}

void CConfigChangeNotifier::OnRemove(const CField& field) const {
    const CRecordSet& rs = field.GetParent();
    Deliver([&](IConfigChange& l) { l.OnFieldRemove(rs.GetParent(), rs, field); });
    if (m_forward) RecordSetOf(field).GetChangeNotifier().OnRemove(field);
}

void CConfigChangeNotifier::OnRemove(const CRecord& record) const {
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) { l.OnRecordRemove(rs.GetParent(), rs, record); });
    if (m_forward) RecordSetOf(record).GetChangeNotifier().OnRemove(record);
}

void CConfigChangeNotifier::OnRemove(const CSource& source) const {
    const CRecordSet& rs = source.GetParent();
    Deliver([&](IConfigChange& l) { l.OnSourceRemove(rs.GetParent(), rs, source); });
    if (m_forward) RecordSetOf(source).GetChangeNotifier().OnRemove(source);
}

void CConfigChangeNotifier::OnRemove(const CSourceMapping& mapping) const {
    const CRecord& record = mapping.GetParent();
    const CRecordSet& rs = record.GetParent();
    Deliver(
        [&](IConfigChange& l) { l.OnSourceMappingRemove(rs.GetParent(), rs, record, mapping); });
    if (m_forward) RecordSetOf(mapping).GetChangeNotifier().OnRemove(mapping);
}

// Rename

void CConfigChangeNotifier::OnRename(const CHandler& handler, const std::string& oldName) const {
    Deliver([&](IConfigChange& l) { l.OnHandlerRename(handler, oldName); });
}

void CConfigChangeNotifier::OnRename(const CRecordSet& rs, const std::string& oldName) const {
    Deliver([&](IConfigChange& l) { l.OnRecordSetRename(rs.GetParent(), rs, oldName); });
    if (m_forward) RecordSetOf(rs).GetChangeNotifier().OnRename(rs, oldName);
}

void CConfigChangeNotifier::OnRename(const CField& field, const std::string& oldName) const {
    const CRecordSet& rs = field.GetParent();
    Deliver([&](IConfigChange& l) { l.OnFieldRename(rs.GetParent(), rs, field, oldName); });
    if (m_forward) RecordSetOf(field).GetChangeNotifier().OnRename(field, oldName);
}

void CConfigChangeNotifier::OnRename(const CRecord& record, const std::string& oldName) const {
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) { l.OnRecordRename(rs.GetParent(), rs, record, oldName); });
    if (m_forward) RecordSetOf(record).GetChangeNotifier().OnRename(record, oldName);
}

void CConfigChangeNotifier::OnRename(const CSource& source, const std::string& oldName) const {
    const CRecordSet& rs = source.GetParent();
    Deliver([&](IConfigChange& l) { l.OnSourceRename(rs.GetParent(), rs, source, oldName); });
    if (m_forward) RecordSetOf(source).GetChangeNotifier().OnRename(source, oldName);
}

void CConfigChangeNotifier::OnRename(const CSourceMapping& mapping,
                                     const std::string& oldName) const {
    const CRecord& record = mapping.GetParent();
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) {
        l.OnSourceMappingRename(rs.GetParent(), rs, record, mapping, oldName);
    });
    if (m_forward) RecordSetOf(mapping).GetChangeNotifier().OnRename(mapping, oldName);
}

// Edit

void CConfigChangeNotifier::OnEdit(const CHandler& handler, unsigned int id) const {
    Deliver(
        [&](IConfigChange& l) { l.OnHandlerEdit(handler, static_cast<CHandler::PropIds>(id)); });
}

void CConfigChangeNotifier::OnEdit(const CRecordSet& rs, unsigned int id) const {
    Deliver([&](IConfigChange& l) {
        l.OnRecordSetEdit(rs.GetParent(), rs, static_cast<CRecordSet::PropIds>(id));
    });
    if (m_forward) RecordSetOf(rs).GetChangeNotifier().OnEdit(rs, id);
}

void CConfigChangeNotifier::OnEdit(const CField& field, unsigned int id) const {
    const CRecordSet& rs = field.GetParent();
    Deliver([&](IConfigChange& l) {
        l.OnFieldEdit(rs.GetParent(), rs, field, static_cast<CField::PropIds>(id));
    });
    if (m_forward) RecordSetOf(field).GetChangeNotifier().OnEdit(field, id);
}

void CConfigChangeNotifier::OnEdit(const CRecord& record, unsigned int id) const {
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) {
        l.OnRecordEdit(rs.GetParent(), rs, record, static_cast<CRecord::PropIds>(id));
    });
    if (m_forward) RecordSetOf(record).GetChangeNotifier().OnEdit(record, id);
}

void CConfigChangeNotifier::OnEdit(const CSource& source, unsigned int id) const {
    const CRecordSet& rs = source.GetParent();
    Deliver([&](IConfigChange& l) {
        l.OnSourceEdit(rs.GetParent(), rs, source, static_cast<CSource::PropIds>(id));
    });
    if (m_forward) RecordSetOf(source).GetChangeNotifier().OnEdit(source, id);
}

void CConfigChangeNotifier::OnEdit(const CSourceMapping& mapping, unsigned int id) const {
    const CRecord& record = mapping.GetParent();
    const CRecordSet& rs = record.GetParent();
    Deliver([&](IConfigChange& l) {
        l.OnSourceMappingEdit(rs.GetParent(), rs, record, mapping,
                              static_cast<CSourceMapping::PropIds>(id));
    });
    if (m_forward) RecordSetOf(mapping).GetChangeNotifier().OnEdit(mapping, id);
}

void CConfigChangeNotifier::OnEdit(const CConfig& config, unsigned int id) const {
    Deliver([&](IConfigChange& l) { l.OnConfigEdit(config, id); });
}

void CConfigChangeNotifier::OnXactComplete(const CConfig& config) const {
    Deliver([&](IConfigChange& l) { l.OnConfigXactComplete(config); });
}

}  // namespace nvlcfg
