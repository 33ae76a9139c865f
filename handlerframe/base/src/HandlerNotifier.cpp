#include "HandlerNotifier.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigMsgBase.h>
#include <PlexaroCore/DataModel.h>

#include "PropertyToXact.h"

namespace nvlhand::impl {

using nvldata::CDataXact;

CHandlerNotifier::CHandlerNotifier(IHandlerNotifierSink& sink, nvlcfg::CConfig& config,
                                   nvldata::CData& data, std::string handlerName)
    : m_sink(sink),
      m_config(config),
      m_data(data),
      m_handlerName(std::move(handlerName)),
      m_cache(data, m_handlerName) {
    m_config.GetChangeNotifier().Register(*this);
    m_data.GetChangeNotifier().RegisterXact(*this);
    m_data.GetChangeNotifier().RegisterSchema(*this);
}

CHandlerNotifier::~CHandlerNotifier() {
    m_data.GetChangeNotifier().DeregisterSchema(*this);
    m_data.GetChangeNotifier().DeregisterXact(*this);
    m_config.GetChangeNotifier().Deregister(*this);
}

// --- forwarding ---------------------------------------------------------------------------

CHandlerNotifier::Builder& CHandlerNotifier::BuilderFor(std::int32_t handlerId) {
    for (auto& [id, builder] : m_pending)
        if (id == handlerId) return *builder;
    m_pending.emplace_back(handlerId, std::make_unique<Builder>());
    return *m_pending.back().second;
}

void CHandlerNotifier::Forward(const nvldata::CHandler& handler,
                               const nvldata::CRecordSet& recordSet, EChange change,
                               const nvldata::CRecord* record, const nvldata::CFieldDef* fieldDef,
                               std::uint32_t propId) {
    if (!IsOwn(handler)) return;
    const bool recordChange = record != nullptr;
    if (recordChange) {
        const auto& props = recordSet.Properties();
        if (props.IsPropertyNull(nvldata::CRecordSet::prop_DynamicRecords) ||
            !props.GetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords))
            return;
    }
    // Array properties (the interested-handler lists) do not travel in data transactions.
    if (change == EChange::RecordEdit &&
        record->Properties().GetPropertyType(propId) == nvlcmn::PT_Array)
        return;
    if (change == EChange::FieldDefEdit &&
        fieldDef->Properties().GetPropertyType(propId) == nvlcmn::PT_Array)
        return;
    if (m_addedRecordSets.count(recordSet.GetName()) != 0) return;
    for (const std::int32_t id : recordSet.GetIntHands()) {
        if (m_refreshing.count({id, recordSet.GetName()}) != 0) continue;
        Builder& builder = BuilderFor(id);
        const bool addOrRemove = change != EChange::RecordEdit && change != EChange::FieldDefEdit;
        builder.SelectRecordSet(handler, recordSet, false);
        if (addOrRemove) builder.CloseItems();
        switch (change) {
            case EChange::RecordAdd:
                builder.SelectRecord(*record, true);
                break;
            case EChange::RecordRemove:
                builder.xact.Remove(CDataXact::ent_Record, record->GetName());
                break;
            case EChange::RecordEdit:
                builder.SelectRecord(*record, false);
                WritePropertyToXact(builder.xact, record->Properties(), propId, true);
                break;
            case EChange::FieldDefAdd:
                builder.SelectFieldDef(*fieldDef, true);
                WritePropertyToXact(builder.xact, fieldDef->Properties(),
                                    nvldata::CFieldDef::prop_MasterId, true);
                break;
            case EChange::FieldDefEdit:
                builder.SelectFieldDef(*fieldDef, false);
                WritePropertyToXact(builder.xact, fieldDef->Properties(), propId, true);
                break;
            case EChange::FieldDefRemove:
                builder.xact.Remove(CDataXact::ent_FieldDef, fieldDef->GetName());
                break;
        }
    }
}

void CHandlerNotifier::OnXactBegin(const nvldata::CData&) {
    m_pending.clear();
}

void CHandlerNotifier::OnXactEnded(const nvldata::CData& data) {
    // The builders go whatever happens to the sends.
    auto pending = std::move(m_pending);
    m_pending.clear();
    const nvldata::CDataXactInfo::EXactType type = data.GetXactInfo().GetType();
    if (type == nvldata::CDataXactInfo::type_InitialConfig) return;
    for (auto& [id, builder] : pending) {
        if (builder->xact.GetOpsCount() == 0) continue;
        builder->CloseAll();
        m_sink.SendHandlerXact_(id, type, builder->xact);
    }
    m_sink.TryHandlerPull_();
}

void CHandlerNotifier::OnHandlerRename(const nvldata::CHandler& handler, const std::string&) {
    if (IsOwn(handler)) btl::LogErr("LOGIC ERROR: OnHandlerRename called in handler library");
}

void CHandlerNotifier::OnRecordSetAdd(const nvldata::CHandler& handler,
                                      const nvldata::CRecordSet& recordSet) {
    if (IsOwn(handler)) m_addedRecordSets.insert(recordSet.GetName());
}

void CHandlerNotifier::OnRecordSetEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet&,
                                       nvldata::CRecordSet::PropIds id) {
    if (IsOwn(handler) && id == nvldata::CRecordSet::prop_InterestedHandlers) m_cache.Invalidate();
}

void CHandlerNotifier::OnRecordSetRename(const nvldata::CHandler& handler,
                                         const nvldata::CRecordSet&, const std::string&) {
    if (IsOwn(handler)) btl::LogErr("LOGIC ERROR: OnRecordSetRename called in handler library");
}

void CHandlerNotifier::OnRecordAdd(const nvldata::CHandler& handler,
                                   const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) {
    Forward(handler, recordSet, EChange::RecordAdd, &record, nullptr, 0);
    if (!IsOwn(handler)) return;
    // Page records of a handler that delays page images go out without values until their
    // first update.
    const auto& hp = handler.Properties();
    const auto& rp = recordSet.Properties();
    if (!hp.IsPropertyNull(nvldata::CHandler::prop_DelayedPageImages) &&
        hp.GetPropertyBool(nvldata::CHandler::prop_DelayedPageImages) &&
        !rp.IsPropertyNull(nvldata::CRecordSet::prop_PageBased) &&
        rp.GetPropertyBool(nvldata::CRecordSet::prop_PageBased))
        record.Properties().SetPropertyBool(nvldata::CRecord::prop_Reserved4, false, false);
}

void CHandlerNotifier::OnRecordRemove(const nvldata::CHandler& handler,
                                      const nvldata::CRecordSet& recordSet,
                                      nvldata::CRecord& record) {
    Forward(handler, recordSet, EChange::RecordRemove, &record, nullptr, 0);
}

void CHandlerNotifier::OnRecordRename(const nvldata::CHandler& handler, const nvldata::CRecordSet&,
                                      const nvldata::CRecord&, const std::string&) {
    if (IsOwn(handler)) btl::LogErr("LOGIC ERROR: OnRecordRename called in handler library");
}

void CHandlerNotifier::OnRecordEdit(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& recordSet,
                                    const nvldata::CRecord& record, nvldata::CRecord::PropIds id) {
    if (IsOwn(handler) && id == nvldata::CRecord::prop_InterestedHandlers) m_cache.Invalidate();
    Forward(handler, recordSet, EChange::RecordEdit, &record, nullptr, id);
}

void CHandlerNotifier::OnFieldDefAdd(const nvldata::CHandler& handler,
                                     const nvldata::CRecordSet& recordSet,
                                     const nvldata::CFieldDef& fieldDef) {
    Forward(handler, recordSet, EChange::FieldDefAdd, nullptr, &fieldDef, 0);
}

void CHandlerNotifier::OnFieldDefEdit(const nvldata::CHandler& handler,
                                      const nvldata::CRecordSet& recordSet,
                                      const nvldata::CFieldDef& fieldDef,
                                      nvldata::CFieldDef::PropIds id) {
    if (IsOwn(handler) && id == nvldata::CFieldDef::prop_InterestedHandlers) m_cache.Invalidate();
    Forward(handler, recordSet, EChange::FieldDefEdit, nullptr, &fieldDef, id);
}

void CHandlerNotifier::OnFieldDefRemove(const nvldata::CHandler& handler,
                                        const nvldata::CRecordSet& recordSet,
                                        const nvldata::CFieldDef& fieldDef) {
    Forward(handler, recordSet, EChange::FieldDefRemove, nullptr, &fieldDef, 0);
}

void CHandlerNotifier::OnFieldDefRename(const nvldata::CHandler& handler,
                                        const nvldata::CRecordSet&, const nvldata::CFieldDef&,
                                        const std::string&) {
    if (IsOwn(handler)) btl::LogErr("LOGIC ERROR: OnFieldDefRename called in handler library");
}

// --- refreshes and page field resyncs -----------------------------------------------------

void CHandlerNotifier::SetRefreshExclusions(const nvlcfg::CImageNotificationList* notifications) {
    m_refreshing.clear();
    if (notifications == nullptr) return;
    for (const nvlcfg::CImageNotification& notification : *notifications)
        m_refreshing.insert({notification.GetId(), notification.GetName()});
}

void CHandlerNotifier::OnFieldEdit(const nvlcfg::CHandler& handler,
                                   const nvlcfg::CRecordSet& recordSet, const nvlcfg::CField& field,
                                   nvlcfg::CField::PropIds id) {
    if (handler.GetName() != m_handlerName) return;
    if (id != nvlcfg::CField::Length && id != nvlcfg::CField::Row && id != nvlcfg::CField::Col)
        return;
    const auto& rp = recordSet.Properties();
    if (rp.IsPropertyNull(nvlcfg::CRecordSet::PageBased) ||
        !rp.GetPropertyBool(nvlcfg::CRecordSet::PageBased))
        return;
    if (m_addedRecordSets.count(recordSet.GetName()) != 0) return;
    if (field.Properties().IsPropertyNull(nvlcfg::CField::Row)) return;
    std::string name;
    nvlconst::BuildHandlerPageRowFieldName(field.Properties().GetPropertyLong(nvlcfg::CField::Row),
                                           name);
    m_pageResyncs[recordSet.GetName()].insert(name);
}

void CHandlerNotifier::SendPageFieldResyncs() {
    auto resyncs = std::move(m_pageResyncs);
    m_pageResyncs.clear();
    nvldata::CHandler* handler = m_data.Handlers().FindByName(m_handlerName);
    if (handler == nullptr) return;
    for (const auto& [recordSetName, fieldNames] : resyncs) {
        nvldata::CRecordSet* recordSet = handler->RecordSets().FindByName(recordSetName);
        if (recordSet == nullptr) continue;
        std::vector<const nvldata::CFieldDef*> fieldDefs;
        std::set<std::int32_t> ids;
        for (const std::string& name : fieldNames) {
            const nvldata::CFieldDef* fieldDef = recordSet->FieldDefs().FindByName(name);
            if (fieldDef == nullptr) continue;
            fieldDefs.push_back(fieldDef);
            for (std::int32_t id : fieldDef->GetIntHands()) ids.insert(id);
        }
        for (const std::int32_t id : ids) {
            CDataXact xact;
            xact.BeginEdit(CDataXact::ent_Handler, handler->GetName());
            xact.BeginEdit(CDataXact::ent_RecordSet, recordSet->Properties().GetPropertyLong(
                                                         nvldata::CRecordSet::prop_RecordSetId));
            for (nvldata::CRecord& record : recordSet->Records()) {
                if (record.GetIntHands().count(id) == 0) continue;
                xact.BeginEdit(CDataXact::ent_Record, record.GetName());
                for (const nvldata::CFieldDef* fieldDef : fieldDefs) {
                    if (!fieldDef->IsInterestedHandler(id)) continue;
                    xact.UpdateField(fieldDef->GetID(), 0,
                                     record.GetField(fieldDef->GetID()).GetValue(0));
                }
                xact.EndEdit(CDataXact::ent_Record);
            }
            xact.EndEdit(CDataXact::ent_RecordSet);
            xact.EndEdit(CDataXact::ent_Handler);
            btl::LogProto("Sending page field data resync for record set [%s] to handler ID [%d]",
                          recordSetName.c_str(), id);
            m_sink.PushHandlerXact_(id, nvldata::CDataXactInfo::type_DataResync, xact);
        }
    }
}

}  // namespace nvlhand::impl
