#include "ConfigModelKit/HandlerImageNotify.h"

#include <Brantel/BTLLogging.h>

#include <exception>

#include "ConfigModelKit/ConfigModelHelpers.h"

using nvlcfg::CField;
using nvlcfg::CHandler;
using nvlcfg::CRecordSet;
using nvlcfg::CSource;

bool CHandlerImageNotify::HasNotifications(const std::string& handlerName) const {
    return m_notifications.count(handlerName) != 0;
}

void CHandlerImageNotify::GetNotifications(const std::string& handlerName,
                                           btl::BTLVector<nvlcfg::CImageNotification, btl::Persistent<nvlcfg::CImageNotification>>& out) const {
    auto range = m_notifications.equal_range(handlerName);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(nvlcfg::CImageNotification(it->second.recordSet->GetName(),
                                                 it->second.destinationId));
}

void CHandlerImageNotify::AddNotification(const CSource& source) {
    const CRecordSet& destinationSet = source.GetParent();
    const CHandler& destination = destinationSet.GetParent();
    try {
        const auto& p = source.Properties();
        if (p.IsPropertyNull(CSource::Handler)) return;
        const CHandler* sourceHandler =
            destination.GetParent().Handlers().FindByName(p.GetPropertyString(CSource::Handler));
        if (sourceHandler == nullptr || p.IsPropertyNull(CSource::RecordSet)) return;
        const CRecordSet* recordSet =
            sourceHandler->RecordSets().FindByName(p.GetPropertyString(CSource::RecordSet));
        if (recordSet == nullptr) return;
        const auto& hp = destination.Properties();
        if (hp.IsPropertyNull(CHandler::rt_HandId)) return;
        const std::int32_t id = hp.GetPropertyLong(CHandler::rt_HandId);
        auto range = m_notifications.equal_range(sourceHandler->GetName());
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.recordSet == recordSet && it->second.destinationId == id) return;
        m_notifications.emplace(sourceHandler->GetName(), Entry{recordSet, id});
        btl::LogDbg("Notification generated: Handler [%s] send image of recordset [%s] to handler "
                    "[%s [%d] ]",
                    sourceHandler->GetName().c_str(), recordSet->GetName().c_str(),
                    destination.GetName().c_str(), id);
    } catch (const std::exception& e) {
        btl::LogWarn("Unable to generate notification using source [%s:%s:%s] - %s",
                     destination.GetName().c_str(), destinationSet.GetName().c_str(),
                     source.GetName().c_str(), e.what());
    }
}

void CHandlerImageNotify::NotifyAllSourceHandlers(const CHandler& handler,
                                                  const CRecordSet& recordSet) {
    if (!IsOutputOrValueAddedHandler(handler)) return;
    for (const CSource& source : recordSet.Sources()) AddNotification(source);
}

void CHandlerImageNotify::NotifyForSourceNamed(const CRecordSet& recordSet, const std::string& name) {
    if (const CSource* source = recordSet.Sources().FindByName(name)) AddNotification(*source);
}

void CHandlerImageNotify::OnRecordSetEdit(const CHandler& handler, const CRecordSet& recordSet,
                                          CRecordSet::PropIds id) {
    switch (id) {
        case CRecordSet::PageBased:
        case CRecordSet::DynRecdBased:
        case CRecordSet::DRNameSourceField:
        case CRecordSet::PageType:
        case CRecordSet::DynamicPage:
            NotifyAllSourceHandlers(handler, recordSet);
            break;
        default:
            break;
    }
}

void CHandlerImageNotify::OnRecordSetRename(const CHandler& handler, const CRecordSet& recordSet,
                                            const std::string&) {
    NotifyAllSourceHandlers(handler, recordSet);
}

void CHandlerImageNotify::OnSourceRemove(const CHandler& handler, const CRecordSet& recordSet,
                                         const CSource&) {
    NotifyAllSourceHandlers(handler, recordSet);
}

void CHandlerImageNotify::OnSourceRename(const CHandler& handler, const CRecordSet& recordSet,
                                         const CSource&, const std::string&) {
    NotifyAllSourceHandlers(handler, recordSet);
}

void CHandlerImageNotify::OnSourceEdit(const CHandler& handler, const CRecordSet& recordSet,
                                       const CSource& source, CSource::PropIds id) {
    if (id == CSource::RecordSet) {
        if (!source.Properties().IsPropertyNull(CSource::RecordSet))
            NotifyAllSourceHandlers(handler, recordSet);
    } else if (id == CSource::DRNameSourceField) {
        const auto& p = recordSet.Properties();
        if (!p.IsPropertyNull(CRecordSet::DynRecdBased) && p.GetPropertyBool(CRecordSet::DynRecdBased))
            NotifyAllSourceHandlers(handler, recordSet);
    }
}

void CHandlerImageNotify::OnFieldEdit(const CHandler& handler, const CRecordSet& recordSet,
                                      const CField& field, CField::PropIds id) {
    if (!IsOutputOrValueAddedHandler(handler)) return;
    if (id < CField::Length || id > CField::SourceField) return;
    const auto& p = field.Properties();
    if (!p.IsPropertyNull(CField::Source))
        NotifyForSourceNamed(recordSet, p.GetPropertyString(CField::Source));
}

void CHandlerImageNotify::OnFieldRename(const CHandler& handler, const CRecordSet& recordSet,
                                        const CField& field, const std::string&) {
    OnFieldEdit(handler, recordSet, field, CField::Source);
}

void CHandlerImageNotify::OnSourceMappingAdd(const CHandler&, const CRecordSet& recordSet,
                                             const nvlcfg::CRecord&,
                                             const nvlcfg::CSourceMapping& mapping) {
    NotifyForSourceNamed(recordSet, mapping.GetName());
}

void CHandlerImageNotify::OnSourceMappingEdit(const CHandler& handler, const CRecordSet& recordSet,
                                              const nvlcfg::CRecord& record,
                                              const nvlcfg::CSourceMapping& mapping,
                                              nvlcfg::CSourceMapping::PropIds id) {
    if (id == nvlcfg::CSourceMapping::Record)
        OnSourceMappingAdd(handler, recordSet, record, mapping);
}

void CHandlerImageNotify::OnRecordRename(const CHandler& handler, const CRecordSet& recordSet,
                                         const nvlcfg::CRecord& record, const std::string&) {
    if (!IsOutputOrValueAddedHandler(handler)) return;
    for (const nvlcfg::CSourceMapping& mapping : record.SourceMappings()) {
        const CSource* source = recordSet.Sources().FindByName(mapping.GetName());
        if (source == nullptr) {
            // A dangling mapping must not abort the transaction being applied.
            btl::LogErr("Source [%s] of record [%s] is not in record set [%s] of handler [%s].",
                        mapping.GetName().c_str(), record.GetName().c_str(),
                        recordSet.GetName().c_str(), handler.GetName().c_str());
            continue;
        }
        AddNotification(*source);
    }
}

// ---- CHandlerRestartChange ----

CHandlerRestartChange::~CHandlerRestartChange() {
    m_locator.reset();
    m_xact.reset();
}

void CHandlerRestartChange::OnHandlerEdit(const CHandler& handler, CHandler::PropIds id) {
    if (id != CHandler::ScheduledRestart) return;
    if (!m_xact) {
        m_xact = std::make_unique<nvlcfg::CConfigXact>();
        m_locator = std::make_unique<CConfigXactEntityLocator>(*m_xact);
    }
    m_locator->GoHandler(&handler, true, true);
    const auto& p = handler.Properties();
    if (p.IsPropertyNull(CHandler::ScheduledRestart))
        m_xact->EditPropertyNull(CHandler::ScheduledRestart);
    else
        m_xact->EditProperty(CHandler::ScheduledRestart,
                             p.GetPropertyString(CHandler::ScheduledRestart));
}

const nvlcfg::CConfigXact* CHandlerRestartChange::GetXact() {
    if (m_xact && m_locator->GetOpenHandler() != nullptr) m_locator->CloseHandler();
    return m_xact.get();
}
