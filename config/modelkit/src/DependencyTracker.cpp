#include "ConfigModelKit/DependencyTracker.h"

#include <PlexaroCore/ConfigChangeNotifier.h>

#include "TrackerSupport.h"

namespace tracking {

bool IsDynamic(const nvlcfg::CRecordSet& recordSet) {
    try {
        const auto& p = recordSet.Properties();
        return !p.IsPropertyNull(nvlcfg::CRecordSet::DynRecdBased) &&
               p.GetPropertyBool(nvlcfg::CRecordSet::DynRecdBased);
    } catch (const nvlcmn::CUnknownPropId&) {
        return false;
    } catch (const nvlcmn::CIncorrectPropType&) {
        return false;
    }
}

const nvlcfg::CHandler* InputHandler(nvlcfg::CConfig& config, const nvlcfg::CSource& source) {
    const auto& p = source.Properties();
    if (p.IsPropertyNull(nvlcfg::CSource::Handler)) return nullptr;
    return config.Handlers().FindByName(p.GetPropertyString(nvlcfg::CSource::Handler));
}

const nvlcfg::CRecordSet* InputRecordSet(nvlcfg::CConfig& config, const nvlcfg::CSource& source) {
    return GetInputRecordSet(config, source);
}

const nvlcfg::CField* NamingField(nvlcfg::CConfig& config, const nvlcfg::CSource& source) {
    const nvlcfg::CRecordSet* recordSet = GetInputRecordSet(config, source);
    if (recordSet == nullptr || !IsDynamic(*recordSet)) return nullptr;
    const auto& p = source.Properties();
    if (p.IsPropertyNull(nvlcfg::CSource::DRNameSourceField)) return nullptr;
    return recordSet->Fields().FindByName(p.GetPropertyString(nvlcfg::CSource::DRNameSourceField));
}

const nvlcfg::CRecord* InputRecord(nvlcfg::CConfig& config, const nvlcfg::CSource* source,
                                   const nvlcfg::CSourceMapping& mapping) {
    return source == nullptr ? nullptr : GetInputRecord(config, *source, mapping);
}

const nvlcfg::CField* InputField(nvlcfg::CConfig& config, const nvlcfg::CSource* source,
                                 const nvlcfg::CField& field) {
    return source == nullptr ? nullptr : GetInputField(config, *source, field);
}

const nvlcfg::CSource* SourceOf(const nvlcfg::CSourceMapping& mapping) {
    return mapping.GetParent().GetParent().Sources().FindByName(mapping.GetName());
}

const nvlcfg::CSource* SourceOf(const nvlcfg::CField& field) {
    return field.GetParent().Sources().FindByName(Text(field, nvlcfg::CField::Source));
}

const nvlcfg::CSource& SourceOrFail(const nvlcfg::CSourceMapping& mapping) {
    return mapping.GetParent().GetParent().Sources().GetByName(mapping.GetName());
}

}  // namespace tracking

using namespace tracking;

void CTrackerBase::BeginCascade() {
    if (++m_cascadeDepth == 1 && m_observer != nullptr) m_observer->OnDependentChangesBegin();
}

void CTrackerBase::EndCascade() {
    if (--m_cascadeDepth == 0 && m_observer != nullptr) m_observer->OnDependentChangesEnd();
}

void CDependencyTracker::Start(nvlcfg::CConfig* config, ITrackerObserver* observer) {
    if (config == nullptr) return;
    m_observer = observer;
    m_config = config;
    m_sourceTracker.m_owner = this;
    m_mappingTracker.m_owner = this;
    m_fieldTracker.m_owner = this;
    nvlcfg::CConfigEnumParams params(*this);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    config->Enumerate(params);
    auto& notifier = config->GetChangeNotifier();
    notifier.Register(m_mappingTracker);
    notifier.Register(m_fieldTracker);
    notifier.Register(m_sourceTracker);
}

void CDependencyTracker::Stop() {
    m_sourceTracker.m_handlers.Clear();
    m_sourceTracker.m_recordSets.Clear();
    m_sourceTracker.m_namingFields.Clear();
    m_mappingTracker.m_sources.Clear();
    m_mappingTracker.m_inputRecords.Clear();
    m_fieldTracker.m_sources.Clear();
    m_fieldTracker.m_inputFields.Clear();
    if (m_config != nullptr) {
        auto& notifier = m_config->GetChangeNotifier();
        notifier.Deregister(m_mappingTracker);
        notifier.Deregister(m_fieldTracker);
        notifier.Deregister(m_sourceTracker);
    }
    m_config = nullptr;
}

void CDependencyTracker::GetDestinationRecords(const nvlcfg::CRecord& inputRecord,
                                               std::vector<const nvlcfg::CRecord*>& out) const {
    for (const nvlcfg::CSourceMapping* mapping : m_mappingTracker.m_inputRecords.Get(&inputRecord))
        out.push_back(&mapping->GetParent());
}

void CDependencyTracker::OnEnumSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet&,
                                      const nvlcfg::CSource& source) {
    if (!IsOutputOrValueAddedHandler(handler)) return;
    m_sourceTracker.m_handlers.Add(InputHandler(*m_config, source), &source);
    m_sourceTracker.m_recordSets.Add(InputRecordSet(*m_config, source), &source);
    m_sourceTracker.m_namingFields.Add(NamingField(*m_config, source), &source);
}

void CDependencyTracker::OnSourceMapping(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet&,
                                         const nvlcfg::CRecord&,
                                         const nvlcfg::CSourceMapping& mapping) {
    if (!IsOutputOrValueAddedHandler(handler)) return;
    const nvlcfg::CSource* source = SourceOf(mapping);
    m_mappingTracker.m_sources.Add(source, &mapping);
    if (source != nullptr)
        m_mappingTracker.m_inputRecords.Add(InputRecord(*m_config, source, mapping), &mapping);
}

void CDependencyTracker::OnEnumField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet&,
                                     const nvlcfg::CField& field) {
    if (!IsOutputOrValueAddedHandler(handler)) return;
    const nvlcfg::CSource* source = SourceOf(field);
    if (source == nullptr) return;
    m_fieldTracker.m_sources.Add(source, &field);
    m_fieldTracker.m_inputFields.Add(InputField(*m_config, source, field), &field);
}
