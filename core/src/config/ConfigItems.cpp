#include <PlexaroCore/Config.h>
#include <PlexaroCore/LogRepeatLimiter.h>

#include "ConfigPropertyTables.h"

namespace nvlcfg {

namespace {

using detail::PropTable;

// The handler class that names the private property XML of a handler or record set; empty
// while the handler has none.
std::string HandlerClassOf(const CHandler& handler) {
    const CHandler::PropertySet& set = handler.Properties();
    if (set.IsPropertyNull(CHandler::Class)) return std::string();
    return set.GetPropertyString(CHandler::Class);
}

// Audits one property change by the item's table. `current(form)` and `previous(form)` give
// the value texts; `handler` names the class for private property XML (or is null).
template <class Current, class Previous>
void AuditByTable(const PropTable& table, unsigned int id, IAuditConfigChangeItem* item,
                  IConfigItemPrivateDataLoader* loader, const CHandler* handler, Current&& current,
                  Previous&& previous) {
    const detail::PropDef* def = table.Find(id);
    if (def == nullptr || def->audit == detail::AF_None || item == nullptr) return;
    if (def->audit == detail::AF_ValueSet) {
        if (loader == nullptr || handler == nullptr) return;
        const std::string handlerClass = HandlerClassOf(*handler);
        std::list<std::pair<std::string, std::string>> now;
        if (!loader->LoadPrivateData(now, current(nvlcmn::PT_XmlString), handlerClass)) return;
        std::list<std::pair<std::string, std::string>> before;
        if (!loader->LoadPrivateData(before, previous(nvlcmn::PT_XmlString), handlerClass)) {
            return;
        }
        item->AddChangeValueSet(before, now);
        return;
    }
    const auto form = static_cast<nvlcmn::PropType>(def->audit);
    const std::string& currentText = current(form);
    const std::string& previousText = previous(form);
    item->AddChangeValue(def->label, currentText, previousText);
}

}  // namespace

bool IsValidConfigItemName(const std::string& name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code > 126) return false;
    }
    return true;
}

void SetConfigItemName(std::string& target, const std::string& name) {
    target = name;
    nvldata::SanityCheckItemName(target);
}

// The item classes share one pattern; the macro-free repetition below keeps each class's
// table, parent and notification explicit.

// CSourceMapping

CSourceMapping::CSourceMapping(CConfig& config, CRecord& parent)
    : CConfigItem(config),
      nvlcmn::TParentRef<CRecord>(parent),
      m_properties(*this, detail::SourceMappingProps().slots, config.WantsPreviousPropertyValue()) {
    detail::SourceMappingProps().DefineAll(m_properties);
}
CSourceMapping::~CSourceMapping() = default;
bool CSourceMapping::IsValidName(const std::string& name) {
    return IsValidConfigItemName(name);
}
void CSourceMapping::SetName(const std::string& name) {
    SetConfigItemName(m_name, name);
}
void CSourceMapping::PropertyChanged(unsigned int id) {
    GetConfig().GetChangeNotifier().OnEdit(*this, id);
}
const char* CSourceMapping::GetPropertyLabel(unsigned int id) const {
    return detail::SourceMappingProps().Label(id);
}
void CSourceMapping::AuditPropertyChange(unsigned int id, IAuditConfigChangeItem* item,
                                         IConfigItemPrivateDataLoader* loader) const {
    AuditByTable(
        detail::SourceMappingProps(), id, item, loader, nullptr,
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyValueString(m_properties, id, f);
        },
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyPrevValueString(m_properties, f);
        });
}

// CRecord

CRecord::CRecord(CConfig& config, CRecordSet& parent)
    : CConfigItem(config),
      nvlcmn::TParentRef<CRecordSet>(parent),
      m_sourceMappings(config, *this),
      m_properties(*this, detail::RecordProps().slots, config.WantsPreviousPropertyValue()),
      m_localData(config.RecordLocalDataRegistrar()) {
    detail::RecordProps().DefineAll(m_properties);
}
CRecord::~CRecord() = default;
bool CRecord::IsValidName(const std::string& name) {
    return IsValidConfigItemName(name);
}
void CRecord::SetName(const std::string& name) {
    SetConfigItemName(m_name, name);
}
void CRecord::PropertyChanged(unsigned int id) {
    GetConfig().GetChangeNotifier().OnEdit(*this, id);
}
const char* CRecord::GetPropertyLabel(unsigned int id) const {
    return detail::RecordProps().Label(id);
}
void CRecord::AuditPropertyChange(unsigned int id, IAuditConfigChangeItem* item,
                                  IConfigItemPrivateDataLoader* loader) const {
    AuditByTable(
        detail::RecordProps(), id, item, loader, nullptr,
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyValueString(m_properties, id, f);
        },
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyPrevValueString(m_properties, f);
        });
}

// CField

CField::CField(CConfig& config, CRecordSet& parent)
    : CConfigItem(config),
      nvlcmn::TParentRef<CRecordSet>(parent),
      m_properties(*this, detail::FieldProps().slots, config.WantsPreviousPropertyValue()),
      m_localData(config.FieldLocalDataRegistrar()) {
    detail::FieldProps().DefineAll(m_properties);
}
CField::~CField() = default;
bool CField::IsValidName(const std::string& name) {
    return IsValidConfigItemName(name);
}
void CField::SetName(const std::string& name) {
    SetConfigItemName(m_name, name);
}
void CField::PropertyChanged(unsigned int id) {
    GetConfig().GetChangeNotifier().OnEdit(*this, id);
}
const char* CField::GetPropertyLabel(unsigned int id) const {
    return detail::FieldProps().Label(id);
}
void CField::AuditPropertyChange(unsigned int id, IAuditConfigChangeItem* item,
                                 IConfigItemPrivateDataLoader* loader) const {
    AuditByTable(
        detail::FieldProps(), id, item, loader, nullptr,
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyValueString(m_properties, id, f);
        },
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyPrevValueString(m_properties, f);
        });
}

// CSource

CSource::CSource(CConfig& config, CRecordSet& parent)
    : CConfigItem(config),
      nvlcmn::TParentRef<CRecordSet>(parent),
      m_properties(*this, detail::SourceProps().slots, config.WantsPreviousPropertyValue()) {
    detail::SourceProps().DefineAll(m_properties);
}
CSource::~CSource() = default;
bool CSource::IsValidName(const std::string& name) {
    return IsValidConfigItemName(name);
}
void CSource::SetName(const std::string& name) {
    SetConfigItemName(m_name, name);
}
void CSource::PropertyChanged(unsigned int id) {
    GetConfig().GetChangeNotifier().OnEdit(*this, id);
}
const char* CSource::GetPropertyLabel(unsigned int id) const {
    return detail::SourceProps().Label(id);
}
void CSource::AuditPropertyChange(unsigned int id, IAuditConfigChangeItem* item,
                                  IConfigItemPrivateDataLoader* loader) const {
    AuditByTable(
        detail::SourceProps(), id, item, loader, nullptr,
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyValueString(m_properties, id, f);
        },
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyPrevValueString(m_properties, f);
        });
}

// CRecordSet

CRecordSet::CRecordSet(CConfig& config, CHandler& parent)
    : CConfigItem(config),
      nvlcmn::TParentRef<CHandler>(parent),
      m_fields(config, *this),
      m_records(config, *this),
      m_sources(config, *this),
      m_notifier(false),
      m_properties(*this, detail::RecordSetProps().slots, config.WantsPreviousPropertyValue()),
      m_localData(config.RecordSetLocalDataRegistrar()) {
    detail::RecordSetProps().DefineAll(m_properties);
}
CRecordSet::~CRecordSet() = default;
bool CRecordSet::IsValidName(const std::string& name) {
    if (name.size() > 200) return false;
    if (name.find_first_of("/:") != std::string::npos) return false;
    return IsValidConfigItemName(name);
}
void CRecordSet::SetName(const std::string& name) {
    SetConfigItemName(m_name, name);
}
void CRecordSet::PropertyChanged(unsigned int id) {
    GetConfig().GetChangeNotifier().OnEdit(*this, id);
}
const char* CRecordSet::GetPropertyLabel(unsigned int id) const {
    return detail::RecordSetProps().Label(id);
}
void CRecordSet::AuditPropertyChange(unsigned int id, IAuditConfigChangeItem* item,
                                     IConfigItemPrivateDataLoader* loader) const {
    AuditByTable(
        detail::RecordSetProps(), id, item, loader, &GetParent(),
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyValueString(m_properties, id, f);
        },
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyPrevValueString(m_properties, f);
        });
}

// CHandler

CHandler::CHandler(CConfig& config, CConfig& parent)
    : CConfigItem(config),
      nvlcmn::TParentRef<CConfig>(parent),
      m_recordSets(config, *this),
      m_properties(*this, detail::HandlerProps().slots, config.WantsPreviousPropertyValue()),
      m_localData(config.HandlerLocalDataRegistrar()) {
    detail::HandlerProps().DefineAll(m_properties);
}
CHandler::~CHandler() = default;
bool CHandler::IsValidName(const std::string& name) {
    if (name.find_first_of("<>|\\/:*\"?") != std::string::npos) return false;
    return IsValidConfigItemName(name);
}
void CHandler::SetName(const std::string& name) {
    SetConfigItemName(m_name, name);
}
void CHandler::PropertyChanged(unsigned int id) {
    GetConfig().GetChangeNotifier().OnEdit(*this, id);
}
const char* CHandler::GetPropertyLabel(unsigned int id) const {
    return detail::HandlerProps().Label(id);
}
void CHandler::AuditPropertyChange(unsigned int id, IAuditConfigChangeItem* item,
                                   IConfigItemPrivateDataLoader* loader) const {
    AuditByTable(
        detail::HandlerProps(), id, item, loader, this,
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyValueString(m_properties, id, f);
        },
        [&](nvlcmn::PropType f) -> const std::string& {
            return GetPropertyPrevValueString(m_properties, f);
        });
}

}  // namespace nvlcfg
