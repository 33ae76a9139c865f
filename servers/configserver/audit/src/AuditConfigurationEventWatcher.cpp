#include "ConfigAudit/AuditConfigurationEventWatcher.h"

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdInterfaces.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordsetProps.h>

using nvlcfg::CField;
using nvlcfg::CHandler;
using nvlcfg::CRecord;
using nvlcfg::CRecordSet;
using nvlcfg::CSource;
using nvlcfg::CSourceMapping;
using Kind = IAuditConfigChangeItem::EConfigChangeItemType;

namespace {

// The record-set properties that shape its summary.
constexpr unsigned int c_recordSetDynRecdBased = 3;
constexpr unsigned int c_recordSetPageType = 12;
constexpr unsigned int c_recordSetDynFldBased = 16;

std::string Path(std::initializer_list<const std::string*> names) {
    std::string path;
    for (const std::string* name : names) {
        if (!path.empty()) path += '/';
        path += *name;
    }
    return path;
}

// Whether the property's last set changed its value. Arrays count as unchanged.
template <class Set>
bool PropertyChanged(const Set& set, unsigned int id) {
    const bool nowNull = set.IsPropertyNull(id);
    if (!set.IsPrevValueEnabled()) throw nvlcmn::CPrevValueNotEnabled();
    const bool prevNull = set.IsPrevPropertyNull();
    if (nowNull) return !prevNull;
    if (prevNull) return true;
    switch (set.GetPropertyType(id)) {
        case nvlcmn::PT_Long:
            return set.GetPropertyLong(id) != set.GetPrevPropertyLong();
        case nvlcmn::PT_String:
        case nvlcmn::PT_XmlString:
            return set.GetPropertyString(id) != set.GetPrevPropertyString();
        case nvlcmn::PT_Bool:
            return set.GetPropertyBool(id) != set.GetPrevPropertyBool();
        default:
            return false;
    }
}

}  // namespace

CAuditConfigurationEventWatcher::~CAuditConfigurationEventWatcher() {
    if (m_config != nullptr) m_config->GetChangeNotifier().Deregister(*this);
}

bool CAuditConfigurationEventWatcher::Start(const std::string& user, nvlcfg::CConfig& config) {
    m_log = m_manager->Open(user);
    m_config = &config;
    m_config->GetChangeNotifier().Register(*this);
    return true;
}

void CAuditConfigurationEventWatcher::Stop() {
    if (m_config != nullptr) m_config->GetChangeNotifier().Deregister(*this);
    m_config = nullptr;
    m_manager->Close();
    m_log = nullptr;
}

IAuditConfigChangeItem* CAuditConfigurationEventWatcher::NewItem(const std::string& word,
                                                                 const std::string& path,
                                                                 Kind kind) {
    if (m_log == nullptr) return nullptr;
    IAuditConfigChangeItem* item = m_log->AddChangeItem();
    item->SetIdentification(word, path, kind);
    return item;
}

template <class Item>
void CAuditConfigurationEventWatcher::Edited(const Item& item, unsigned int propertyId,
                                             const std::string& word, const std::string& path,
                                             nvlcfg::IConfigItemPrivateDataLoader* loader) {
    if (m_changedOnly && !PropertyChanged(item.Properties(), propertyId)) return;
    IAuditConfigChangeItem* change = NewItem(word, path, IAuditConfigChangeItem::Edited);
    if (change != nullptr) item.AuditPropertyChange(propertyId, change, loader);
}

void CAuditConfigurationEventWatcher::Renamed(const std::string& word, const std::string& path,
                                              const std::string& newName,
                                              const std::string& oldName) {
    IAuditConfigChangeItem* change = NewItem(word, path, IAuditConfigChangeItem::Renamed);
    if (change != nullptr) change->AddChangeValue("Name", newName, oldName);
}

void CAuditConfigurationEventWatcher::OnSourceAdd(const CHandler& h, const CRecordSet& rs,
                                                  const CSource& s) {
    NewItem("Source", Path({&h.GetName(), &rs.GetName(), &s.GetName()}),
            IAuditConfigChangeItem::Added);
}
void CAuditConfigurationEventWatcher::OnSourceEdit(const CHandler& h, const CRecordSet& rs,
                                                   const CSource& s, CSource::PropIds id) {
    Edited(s, id, s.GetPropertyLabel(id), Path({&h.GetName(), &rs.GetName(), &s.GetName()}),
           nullptr);
}
void CAuditConfigurationEventWatcher::OnSourceRemove(const CHandler& h, const CRecordSet& rs,
                                                     const CSource& s) {
    NewItem("Source", Path({&h.GetName(), &rs.GetName(), &s.GetName()}),
            IAuditConfigChangeItem::Removed);
}
void CAuditConfigurationEventWatcher::OnSourceRename(const CHandler& h, const CRecordSet& rs,
                                                     const CSource& s, const std::string& old) {
    Renamed("Source", Path({&h.GetName(), &rs.GetName(), &s.GetName()}), s.GetName(), old);
}

void CAuditConfigurationEventWatcher::OnFieldAdd(const CHandler& h, const CRecordSet& rs,
                                                 const CField& f) {
    NewItem("Field", Path({&h.GetName(), &rs.GetName(), &f.GetName()}),
            IAuditConfigChangeItem::Added);
}
void CAuditConfigurationEventWatcher::OnFieldEdit(const CHandler& h, const CRecordSet& rs,
                                                  const CField& f, CField::PropIds id) {
    Edited(f, id, f.GetPropertyLabel(id), Path({&h.GetName(), &rs.GetName(), &f.GetName()}),
           nullptr);
}
void CAuditConfigurationEventWatcher::OnFieldRemove(const CHandler& h, const CRecordSet& rs,
                                                    const CField& f) {
    NewItem("Field", Path({&h.GetName(), &rs.GetName(), &f.GetName()}),
            IAuditConfigChangeItem::Removed);
}
void CAuditConfigurationEventWatcher::OnFieldRename(const CHandler& h, const CRecordSet& rs,
                                                    const CField& f, const std::string& old) {
    Renamed("Field", Path({&h.GetName(), &rs.GetName(), &f.GetName()}), f.GetName(), old);
}

void CAuditConfigurationEventWatcher::OnRecordAdd(const CHandler& h, const CRecordSet& rs,
                                                  const CRecord& r) {
    NewItem("Record", Path({&h.GetName(), &rs.GetName(), &r.GetName()}),
            IAuditConfigChangeItem::Added);
}
void CAuditConfigurationEventWatcher::OnRecordEdit(const CHandler& h, const CRecordSet& rs,
                                                   const CRecord& r, CRecord::PropIds id) {
    Edited(r, id, r.GetPropertyLabel(id), Path({&h.GetName(), &rs.GetName(), &r.GetName()}),
           nullptr);
}
void CAuditConfigurationEventWatcher::OnRecordRemove(const CHandler& h, const CRecordSet& rs,
                                                     const CRecord& r) {
    NewItem("Record", Path({&h.GetName(), &rs.GetName(), &r.GetName()}),
            IAuditConfigChangeItem::Removed);
}
void CAuditConfigurationEventWatcher::OnRecordRename(const CHandler& h, const CRecordSet& rs,
                                                     const CRecord& r, const std::string& old) {
    Renamed("Record", Path({&h.GetName(), &rs.GetName(), &r.GetName()}), r.GetName(), old);
}

void CAuditConfigurationEventWatcher::OnSourceMappingAdd(const CHandler& h, const CRecordSet& rs,
                                                         const CRecord& r,
                                                         const CSourceMapping& m) {
    NewItem("SourceMapping", Path({&h.GetName(), &rs.GetName(), &r.GetName(), &m.GetName()}),
            IAuditConfigChangeItem::Added);
}
void CAuditConfigurationEventWatcher::OnSourceMappingEdit(const CHandler& h, const CRecordSet& rs,
                                                          const CRecord& r, const CSourceMapping& m,
                                                          CSourceMapping::PropIds id) {
    Edited(m, id, m.GetPropertyLabel(id),
           Path({&h.GetName(), &rs.GetName(), &r.GetName(), &m.GetName()}), nullptr);
}
void CAuditConfigurationEventWatcher::OnSourceMappingRemove(const CHandler& h, const CRecordSet& rs,
                                                            const CRecord& r,
                                                            const CSourceMapping& m) {
    NewItem("SourceMapping", Path({&h.GetName(), &rs.GetName(), &r.GetName(), &m.GetName()}),
            IAuditConfigChangeItem::Removed);
}
void CAuditConfigurationEventWatcher::OnSourceMappingRename(const CHandler& h, const CRecordSet& rs,
                                                            const CRecord& r,
                                                            const CSourceMapping& m,
                                                            const std::string& old) {
    Renamed("SourceMapping", Path({&h.GetName(), &rs.GetName(), &r.GetName(), &m.GetName()}),
            m.GetName(), old);
}

void CAuditConfigurationEventWatcher::OnRecordSetAdd(const CHandler& h, const CRecordSet& rs) {
    NewItem("RecordSet", Path({&h.GetName(), &rs.GetName()}), IAuditConfigChangeItem::Added);
}
void CAuditConfigurationEventWatcher::OnRecordSetEdit(const CHandler& h, const CRecordSet& rs,
                                                      CRecordSet::PropIds id) {
    m_recordSetDecoder.SetRecordSet(&rs);
    Edited(rs, id, rs.GetPropertyLabel(id), Path({&h.GetName(), &rs.GetName()}),
           &m_recordSetDecoder);
}
void CAuditConfigurationEventWatcher::OnRecordSetRemove(const CHandler& h, const CRecordSet& rs) {
    NewItem("RecordSet", Path({&h.GetName(), &rs.GetName()}), IAuditConfigChangeItem::Removed);
}
void CAuditConfigurationEventWatcher::OnRecordSetRename(const CHandler& h, const CRecordSet& rs,
                                                        const std::string& old) {
    Renamed("RecordSet", Path({&h.GetName(), &rs.GetName()}), rs.GetName(), old);
}

void CAuditConfigurationEventWatcher::OnHandlerAdd(const CHandler& h) {
    NewItem("Handler", h.GetName(), IAuditConfigChangeItem::Added);
}
void CAuditConfigurationEventWatcher::OnHandlerEdit(const CHandler& h, CHandler::PropIds id) {
    Edited(h, id, "Handler", h.GetName(), &m_handlerDecoder);
}
void CAuditConfigurationEventWatcher::OnHandlerRemove(const CHandler& h) {
    NewItem("Handler", h.GetName(), IAuditConfigChangeItem::Removed);
}
void CAuditConfigurationEventWatcher::OnHandlerRename(const CHandler& h, const std::string& old) {
    Renamed("Handler", h.GetName(), h.GetName(), old);
}

bool CAuditConfigurationEventWatcher::CHandlerPrivateConfigDecoder::LoadPrivateData(
    std::list<std::pair<std::string, std::string>>& out, const std::string& privateXml,
    const std::string& handlerClass) {
    out.clear();
    const IHcdSummary* summary = CHcdManager::Instance()->GetHcdSummary(handlerClass);
    if (summary == nullptr) return false;
    try {
        CNuvolar3HandlerProps properties;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&properties, privateXml);
        summary->GetHandConfigSummary(properties, out);
        return true;
    } catch (const std::exception& e) {
        btl::LogErr("Serious error reading configuration summary for handler of class [%s] - [%s]",
                    handlerClass.c_str(), e.what());
        out.clear();
        return false;
    }
}

bool CAuditConfigurationEventWatcher::CRecordSetPrivateConfigDecoder::LoadPrivateData(
    std::list<std::pair<std::string, std::string>>& out, const std::string& privateXml,
    const std::string& handlerClass) {
    out.clear();
    if (m_recordSet == nullptr) return false;
    const IHcdSummary* summary = CHcdManager::Instance()->GetHcdSummary(handlerClass);
    if (summary == nullptr) return false;
    try {
        CRecordsetProps properties;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&properties, privateXml);
        const auto& set = m_recordSet->Properties();
        const int32_t pageType =
            set.IsPropertyNull(c_recordSetPageType) ? -1 : set.GetPropertyLong(c_recordSetPageType);
        const bool dynamicRecords = !set.IsPropertyNull(c_recordSetDynRecdBased) &&
                                    set.GetPropertyBool(c_recordSetDynRecdBased);
        const bool dynamicFields = !set.IsPropertyNull(c_recordSetDynFldBased) &&
                                   set.GetPropertyBool(c_recordSetDynFldBased);
        summary->GetRecordSetConfigSummary(properties, out, pageType, dynamicRecords,
                                           dynamicFields);
        return true;
    } catch (const std::exception& e) {
        btl::LogErr(
            "Serious error reading configuration summary for record set in handler of class [%s] "
            "- [%s]",
            handlerClass.c_str(), e.what());
        out.clear();
        return false;
    }
}
