#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ContainerExceptions.h>

#include <set>

#include "TrackerSupport.h"

using namespace tracking;
using FP = nvlcfg::CField;

void CFieldDependencyTracker::OnFieldEdit(const nvlcfg::CHandler& handler,
                                          const nvlcfg::CRecordSet& recordSet,
                                          const nvlcfg::CField& field, FP::PropIds id) {
    if (m_owner->GetCascadeDepth() != 0 || !IsOutputOrValueAddedHandler(handler)) return;
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    const auto& p = field.Properties();
    if (id == FP::Source) {
        const bool previousNull = PreviousIsNull(field);
        const nvlcfg::CSource* oldSource =
            previousNull ? nullptr : recordSet.Sources().FindByName(Previous(field));
        m_sources.RemoveOne(oldSource, &field);
        const nvlcfg::CSource* newSource =
            p.IsPropertyNull(FP::Source)
                ? nullptr
                : recordSet.Sources().FindByName(p.GetPropertyString(FP::Source));
        m_sources.Add(newSource, &field);
        if (oldSource == nullptr) return;
        const nvlcfg::CField* oldInput = InputField(config, oldSource, field);
        if (oldInput == nullptr) return;
        if (oldInput != InputField(config, newSource, field))
            m_inputFields.RemoveOne(oldInput, &field);
    } else if (id == FP::SourceField) {
        const nvlcfg::CSource* source = SourceOf(field);
        if (source == nullptr) return;
        if (!PreviousIsNull(field)) {
            const nvlcfg::CRecordSet* input = InputRecordSet(config, *source);
            if (input != nullptr)
                m_inputFields.RemoveOne(input->Fields().FindByName(Previous(field)), &field);
        }
        m_inputFields.Add(InputField(config, source, field), &field);
    }
}

void CFieldDependencyTracker::OnFieldRename(const nvlcfg::CHandler& handler,
                                            const nvlcfg::CRecordSet&, const nvlcfg::CField& field,
                                            const std::string&) {
    if (!IsInputOrValueAddedHandler(handler)) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CField* output : m_inputFields.Get(&field))
        SetText(*output, FP::SourceField, field.GetName());
}

void CFieldDependencyTracker::ClearInputField(const nvlcfg::CField& field) {
    {
        CCascade cascade(*m_owner);
        for (const nvlcfg::CField* output : m_inputFields.Get(&field))
            SetNull(*output, FP::SourceField);
    }
    m_inputFields.RemoveKey(&field);
}

void CFieldDependencyTracker::OnFieldRemove(const nvlcfg::CHandler& handler,
                                            const nvlcfg::CRecordSet&,
                                            const nvlcfg::CField& field) {
    if (IsInputOrValueAddedHandler(handler)) ClearInputField(field);
    if (IsOutputOrValueAddedHandler(handler)) DropOutputField(field);
}

void CFieldDependencyTracker::OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                           const nvlcfg::CSource& source,
                                           nvlcfg::CSource::PropIds id) {
    if (m_owner->GetCascadeDepth() != 0) return;
    if (id != nvlcfg::CSource::Handler && id != nvlcfg::CSource::RecordSet) return;
    CCascade cascade(*m_owner);
    for (const nvlcfg::CField* field : m_sources.Get(&source)) {
        m_inputFields.RemoveFirstFrom(nullptr, field);
        SetNull(*field, FP::SourceField);
    }
}

void CFieldDependencyTracker::OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                             const nvlcfg::CSource& source) {
    nvlcfg::CConfig& config = *m_owner->GetConfig();
    {
        CCascade cascade(*m_owner);
        for (const nvlcfg::CField* field : m_sources.Get(&source)) {
            m_inputFields.RemoveOne(InputField(config, &source, *field), field);
            SetNull(*field, FP::SourceField);
            SetNull(*field, FP::Source);
        }
    }
    m_sources.RemoveKey(&source);
}

void CFieldDependencyTracker::OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                             const nvlcfg::CSource& source, const std::string&) {
    CCascade cascade(*m_owner);
    for (const nvlcfg::CField* field : m_sources.Get(&source))
        SetText(*field, FP::Source, source.GetName());
}

void CFieldDependencyTracker::OnRecordSetRemove(const nvlcfg::CHandler& handler,
                                                const nvlcfg::CRecordSet& recordSet) {
    if (IsInputOrValueAddedHandler(handler))
        for (const nvlcfg::CField& field : recordSet.Fields()) ClearInputField(field);
    DropOutputRecordSet(recordSet);
}

void CFieldDependencyTracker::OnHandlerRemove(const nvlcfg::CHandler& handler) {
    if (IsInputOrValueAddedHandler(handler))
        for (const nvlcfg::CRecordSet& recordSet : handler.RecordSets())
            for (const nvlcfg::CField& field : recordSet.Fields()) ClearInputField(field);
    if (!IsOutputOrValueAddedHandler(handler)) return;
    for (const nvlcfg::CRecordSet& recordSet : handler.RecordSets()) DropOutputRecordSet(recordSet);
}

void CFieldDependencyTracker::DropOutputField(const nvlcfg::CField& field) {
    const auto& p = field.Properties();
    if (p.IsPropertyNull(FP::Source)) return;
    const nvlcfg::CSource& source =
        field.GetParent().Sources().GetByName(p.GetPropertyString(FP::Source));
    m_sources.RemoveOne(&source, &field);
    m_inputFields.RemoveOne(InputField(*m_owner->GetConfig(), &source, field), &field);
}

void CFieldDependencyTracker::DropOutputRecordSet(const nvlcfg::CRecordSet& recordSet) {
    if (!IsOutputOrValueAddedHandler(recordSet.GetParent())) return;
    for (const nvlcfg::CSource& source : recordSet.Sources()) m_sources.RemoveKey(&source);
    std::set<const nvlcfg::CField*> handled;
    for (const nvlcfg::CField& field : recordSet.Fields()) {
        const auto& p = field.Properties();
        if (p.IsPropertyNull(FP::Source)) continue;
        const std::string& sourceName = p.GetPropertyString(FP::Source);
        const nvlcfg::CField* input = nullptr;
        try {
            const nvlcfg::CSource& source = recordSet.Sources().GetByName(sourceName);
            input = InputField(*m_owner->GetConfig(), &source, field);
        } catch (const nvlcmn::CNotFoundException& e) {
            btl::LogWarn("There was a problem looking up source field [%s], the error was [%s].",
                         sourceName.c_str(), e.what());
            continue;
        }
        if (input == nullptr) {
            btl::LogWarn("Problem looking up field in record set [%s]", sourceName.c_str());
            continue;
        }
        if (!handled.insert(input).second) continue;
        m_inputFields.RemoveIf(
            input, [&](const nvlcfg::CField* entry) { return &entry->GetParent() == &recordSet; });
    }
}
