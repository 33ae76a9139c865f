#include "TrackerSupport.h"

using namespace tracking;
using SP = nvlcfg::CSource;

void CSourceDependencyTracker::OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                            const nvlcfg::CSource& source, SP::PropIds id) {
    if (m_owner->GetCascadeDepth() != 0 || id == SP::Comment) return;
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    const nvlcfg::CHandler* handler = InputHandler(config, source);
    const nvlcfg::CRecordSet* recordSet = InputRecordSet(config, source);
    const auto& p = source.Properties();

    if (id == SP::Handler) {
        const bool previousNull = PreviousIsNull(source);
        const nvlcfg::CHandler* oldHandler =
            previousNull ? nullptr : config.Handlers().FindByName(Previous(source));
        m_handlers.RemoveOne(oldHandler, &source);
        m_handlers.Add(handler, &source);
        if (oldHandler == nullptr || p.IsPropertyNull(SP::RecordSet)) return;
        const nvlcfg::CRecordSet* oldRecordSet =
            oldHandler->RecordSets().FindByName(p.GetPropertyString(SP::RecordSet));
        m_recordSets.RemoveOne(oldRecordSet, &source);
        {
            CCascade cascade(*m_owner);
            SetNull(source, SP::RecordSet);
        }
        if (oldRecordSet == nullptr || !IsDynamic(*oldRecordSet) ||
            p.IsPropertyNull(SP::DRNameSourceField))
            return;
        const nvlcfg::CField* oldField =
            oldRecordSet->Fields().FindByName(p.GetPropertyString(SP::DRNameSourceField));
        if (oldField != nullptr) m_namingFields.RemoveFirstFrom(oldField, &source);
        CCascade cascade(*m_owner);
        SetNull(source, SP::DRNameSourceField);
    } else if (id == SP::RecordSet) {
        const nvlcfg::CRecordSet* oldRecordSet = nullptr;
        if (handler != nullptr && !PreviousIsNull(source))
            oldRecordSet = handler->RecordSets().FindByName(Previous(source));
        m_recordSets.RemoveOne(oldRecordSet, &source);
        m_recordSets.Add(recordSet, &source);
        if (oldRecordSet == nullptr || !IsDynamic(*oldRecordSet) ||
            p.IsPropertyNull(SP::DRNameSourceField))
            return;
        const nvlcfg::CField* oldField =
            oldRecordSet->Fields().FindByName(p.GetPropertyString(SP::DRNameSourceField));
        if (oldField != nullptr) m_namingFields.RemoveFirstFrom(oldField, &source);
        CCascade cascade(*m_owner);
        SetNull(source, SP::DRNameSourceField);
    } else if (id == SP::DRNameSourceField) {
        if (recordSet == nullptr || !IsDynamic(*recordSet)) return;
        if (!PreviousIsNull(source)) {
            const nvlcfg::CField* oldField = recordSet->Fields().FindByName(Previous(source));
            if (oldField != nullptr) m_namingFields.RemoveFirstFrom(oldField, &source);
        }
        if (p.IsPropertyNull(SP::DRNameSourceField)) return;
        m_namingFields.Add(
            recordSet->Fields().FindByName(p.GetPropertyString(SP::DRNameSourceField)), &source);
    }
}

void CSourceDependencyTracker::OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                              const nvlcfg::CSource& source) {
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    m_handlers.RemoveOne(InputHandler(config, source), &source);
    m_recordSets.RemoveOne(InputRecordSet(config, source), &source);
    const nvlcfg::CField* field = NamingField(config, source);
    if (field != nullptr) m_namingFields.RemoveFirstFrom(field, &source);
}

void CSourceDependencyTracker::ClearSources(const std::vector<const nvlcfg::CSource*>& sources,
                                            SP::PropIds id) {
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSource* source : sources) SetNull(*source, id);
}

void CSourceDependencyTracker::OnHandlerRename(const nvlcfg::CHandler& handler,
                                               const std::string&) {
    if (!IsInputOrValueAddedHandler(handler)) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSource* source : m_handlers.Get(&handler))
        SetText(*source, SP::Handler, handler.GetName());
}

void CSourceDependencyTracker::OnRecordSetRename(const nvlcfg::CHandler& handler,
                                                 const nvlcfg::CRecordSet& recordSet,
                                                 const std::string&) {
    if (!IsInputOrValueAddedHandler(handler)) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSource* source : m_recordSets.Get(&recordSet))
        SetText(*source, SP::RecordSet, recordSet.GetName());
}

void CSourceDependencyTracker::OnFieldRename(const nvlcfg::CHandler& handler,
                                             const nvlcfg::CRecordSet& recordSet,
                                             const nvlcfg::CField& field, const std::string&) {
    if (!IsInputOrValueAddedHandler(handler) || !IsDynamic(recordSet)) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CSource* source : m_namingFields.Get(&field)) {
        SetText(*source, SP::DRNameSourceField, field.GetName());
        SetText(source->GetParent(), nvlcfg::CRecordSet::DRNameSourceField, field.GetName());
    }
}

void CSourceDependencyTracker::OnFieldRemove(const nvlcfg::CHandler& handler,
                                             const nvlcfg::CRecordSet& recordSet,
                                             const nvlcfg::CField& field) {
    if (!IsInputOrValueAddedHandler(handler) || !IsDynamic(recordSet)) return;
    {
        CCascade cascade(*m_owner);
        for (const nvlcfg::CSource* source : m_namingFields.Get(&field)) {
            SetNull(*source, SP::DRNameSourceField);
            SetNull(source->GetParent(), nvlcfg::CRecordSet::DRNameSourceField);
        }
    }
    m_namingFields.RemoveKey(&field);
}

void CSourceDependencyTracker::OnRecordSetRemove(const nvlcfg::CHandler& handler,
                                                 const nvlcfg::CRecordSet& recordSet) {
    if (!IsInputOrValueAddedHandler(handler)) return DropOutputRecordSet(recordSet);
    ClearSources(m_recordSets.Get(&recordSet), SP::RecordSet);
    m_recordSets.RemoveKey(&recordSet);
    if (IsDynamic(recordSet)) {
        for (const nvlcfg::CField& field : recordSet.Fields()) {
            ClearSources(m_namingFields.Get(&field), SP::DRNameSourceField);
            m_namingFields.RemoveKey(&field);
        }
    }
    DropOutputRecordSet(recordSet);
}

void CSourceDependencyTracker::OnHandlerRemove(const nvlcfg::CHandler& handler) {
    if (IsInputOrValueAddedHandler(handler)) {
        ClearSources(m_handlers.Get(&handler), SP::Handler);
        m_handlers.RemoveKey(&handler);
        for (const nvlcfg::CRecordSet& recordSet : handler.RecordSets()) {
            ClearSources(m_recordSets.Get(&recordSet), SP::RecordSet);
            m_recordSets.RemoveKey(&recordSet);
            if (!IsDynamic(recordSet)) continue;
            for (const nvlcfg::CField& field : recordSet.Fields()) {
                ClearSources(m_namingFields.Get(&field), SP::DRNameSourceField);
                m_namingFields.RemoveKey(&field);
            }
        }
    }
    if (!IsOutputOrValueAddedHandler(handler)) return;
    for (const nvlcfg::CRecordSet& recordSet : handler.RecordSets())
        for (const nvlcfg::CSource& source : recordSet.Sources()) DropSource(source);
}

void CSourceDependencyTracker::DropOutputRecordSet(const nvlcfg::CRecordSet& recordSet) {
    if (!IsOutputOrValueAddedHandler(recordSet.GetParent())) return;
    for (const nvlcfg::CSource& source : recordSet.Sources()) DropSource(source);
}

void CSourceDependencyTracker::DropSource(const nvlcfg::CSource& source) {
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    m_handlers.RemoveOne(InputHandler(config, source), &source);
    m_recordSets.RemoveOne(InputRecordSet(config, source), &source);
    m_namingFields.RemoveOne(NamingField(config, source), &source);
}
