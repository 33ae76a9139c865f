// The reverse lookup of destination handlers.

#include <ConfigModelKit/ReverseLookup.h>

#include <ConfigModelKit/ConfigModelHelpers.h>

#include <Brantel/BTLLogging.h>

#include <exception>
#include <string>
#include <vector>

namespace {

// A property read that never throws: null or unreadable values give the fallback.
template <class Set>
bool BoolOr(const Set& props, unsigned int id, bool fallback = false) {
    try {
        return props.IsPropertyNull(id) ? fallback : props.GetPropertyBool(id);
    } catch (const std::exception&) {
        return fallback;
    }
}

template <class Set>
std::int32_t LongOr(const Set& props, unsigned int id, std::int32_t fallback = 0) {
    try {
        return props.IsPropertyNull(id) ? fallback : props.GetPropertyLong(id);
    } catch (const std::exception&) {
        return fallback;
    }
}

template <class Set>
std::string StringOr(const Set& props, unsigned int id) {
    try {
        return props.IsPropertyNull(id) ? std::string() : props.GetPropertyString(id);
    } catch (const std::exception&) {
        return std::string();
    }
}

template <class Set>
bool IsNullOrUnreadable(const Set& props, unsigned int id) {
    try {
        return props.IsPropertyNull(id);
    } catch (const std::exception&) {
        return true;
    }
}

std::int32_t HandlerId(const nvlcfg::CHandler& handler) {
    return LongOr(handler.Properties(), nvlcfg::CHandler::rt_HandId);
}

bool IsOutputSide(const nvlcfg::CHandler& handler) {
    try {
        return IsOutputOrValueAddedHandler(handler);
    } catch (const std::exception&) {
        return false;
    }
}

template <class Item>
void AddToList(Item* item, unsigned int id, std::int32_t handlerId) {
    if (item == nullptr) return;
    auto& props = item->Properties();
    std::vector<std::int32_t> list;
    if (!props.IsPropertyNull(id)) {
        std::uint64_t count = 0;
        const std::int32_t* values = props.GetPropertyArray(id, count);
        list.assign(values, values + count);
        for (std::int32_t known : list)
            if (known == handlerId) return;
    }
    list.push_back(handlerId);
    props.SetPropertyArray(id, list.data(), list.size(), true);
}

}  // namespace

void CReverseLookup::PopulateValues(nvlcfg::CConfig* config) {
    m_config = config;
    if (m_config == nullptr) return;
    ClearExisting();
    nvlcfg::CConfigEnumParams params(*this);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    m_config->Enumerate(params);
}

void CReverseLookup::ClearExisting() {
    for (nvlcfg::CHandler& handler : m_config->Handlers()) {
        bool input = false;
        try {
            input = IsInputHandler(handler);
        } catch (const std::exception&) {
        }
        if (!input) continue;
        for (nvlcfg::CRecordSet& recordSet : handler.RecordSets()) {
            for (nvlcfg::CField& field : recordSet.Fields())
                field.Properties().SetPropertyNull(nvlcfg::CField::rt_Handlers, true);
            for (nvlcfg::CRecord& record : recordSet.Records())
                record.Properties().SetPropertyNull(nvlcfg::CRecord::rt_Handlers, true);
            recordSet.Properties().SetPropertyNull(nvlcfg::CRecordSet::rt_Handlers, true);
        }
    }
}

void CReverseLookup::AddDestinationHandler(nvlcfg::CRecordSet* recordSet, std::int32_t id) {
    AddToList(recordSet, nvlcfg::CRecordSet::rt_Handlers, id);
}

void CReverseLookup::AddDestinationHandler(nvlcfg::CRecord* record, std::int32_t id) {
    AddToList(record, nvlcfg::CRecord::rt_Handlers, id);
}

void CReverseLookup::AddDestinationHandler(nvlcfg::CField* field, std::int32_t id) {
    AddToList(field, nvlcfg::CField::rt_Handlers, id);
}

void CReverseLookup::SetPageSourceFieldProperties(const nvlcfg::CField* input,
                                                  nvlcfg::CField* output) {
    if (input == nullptr || output == nullptr) return;
    if (!BoolOr(input->GetParent().Properties(), nvlcfg::CRecordSet::PageBased)) return;
    const auto& in = input->Properties();
    if (IsNullOrUnreadable(in, nvlcfg::CField::Row) ||
        IsNullOrUnreadable(in, nvlcfg::CField::Col) ||
        IsNullOrUnreadable(in, nvlcfg::CField::Length)) {
        return;
    }
    auto& out = output->Properties();
    out.SetPropertyLong(nvlcfg::CField::rt_SourceRow, LongOr(in, nvlcfg::CField::Row), true);
    out.SetPropertyLong(nvlcfg::CField::rt_SourceCol, LongOr(in, nvlcfg::CField::Col), true);
    out.SetPropertyLong(nvlcfg::CField::rt_SourceLength, LongOr(in, nvlcfg::CField::Length), true);
}

void CReverseLookup::SetInputFieldFormattingProperties(nvlcfg::CField* input,
                                                       const nvlcfg::CField* output) {
    if (input == nullptr || output == nullptr) return;
    if (StringOr(output->Properties(), nvlcfg::CField::FormattingStyle).empty()) return;
    try {
        input->Properties().SetPropertyBool(nvlcfg::CField::rt_OutputFormatting, true, true);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to set output formatting property for field [%s] - [%s].",
                    input->GetName().c_str(), e.what());
    }
}

nvlcfg::CHandler* CReverseLookup::InputHandler(const nvlcfg::CSource& source) const {
    return m_config->Handlers().FindByName(
        StringOr(source.Properties(), nvlcfg::CSource::Handler));
}

void CReverseLookup::OnEnumRecordSet(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet) {
    if (!IsOutputSide(handler)) return;
    const auto& props = recordSet.Properties();
    if (!BoolOr(props, nvlcfg::CRecordSet::DynRecdBased)) return;
    if (recordSet.Sources().empty()) return;
    const nvlcfg::CSource& source = *recordSet.Sources().begin();
    nvlcfg::CHandler* input = InputHandler(source);
    if (input == nullptr) return;
    nvlcfg::CRecordSet* inputSet = input->RecordSets().FindByName(
        StringOr(source.Properties(), nvlcfg::CSource::RecordSet));
    if (inputSet == nullptr) return;
    const std::int32_t id = HandlerId(handler);
    if (BoolOr(props, nvlcfg::CRecordSet::DynFldBased)) {
        AddDestinationHandler(inputSet, id);
    } else {
        AddDestinationHandler(
            inputSet->Fields().FindByName(StringOr(props, nvlcfg::CRecordSet::DRNameSourceField)),
            id);
    }
}

void CReverseLookup::OnEnumSource(const nvlcfg::CHandler& handler,
                                  const nvlcfg::CRecordSet& recordSet,
                                  const nvlcfg::CSource& source) {
    if (!IsOutputSide(handler)) return;
    if (!BoolOr(recordSet.Properties(), nvlcfg::CRecordSet::DynRecdBased)) return;
    if (IsNullOrUnreadable(source.Properties(), nvlcfg::CSource::DRNameSourceField)) return;
    if (InputHandler(source) == nullptr) return;
    nvlcfg::CRecordSet* inputSet = GetInputRecordSet(*m_config, source);
    if (inputSet == nullptr) return;
    nvlcfg::CField* field = inputSet->Fields().FindByName(
        StringOr(source.Properties(), nvlcfg::CSource::DRNameSourceField));
    if (field == nullptr) return;
    const std::int32_t id = HandlerId(handler);
    if (BoolOr(inputSet->Properties(), nvlcfg::CRecordSet::DynFldBased))
        AddDestinationHandler(inputSet, id);
    else
        AddDestinationHandler(field, id);
}

void CReverseLookup::OnSourceMapping(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet, const nvlcfg::CRecord&,
                                     const nvlcfg::CSourceMapping& mapping) {
    if (!IsOutputSide(handler)) return;
    const nvlcfg::CSource* source = recordSet.Sources().FindByName(mapping.GetName());
    if (source == nullptr) return;
    AddDestinationHandler(GetInputRecord(*m_config, *source, mapping), HandlerId(handler));
}

void CReverseLookup::OnEnumField(const nvlcfg::CHandler& handler,
                                 const nvlcfg::CRecordSet& recordSet,
                                 const nvlcfg::CField& field) {
    if (!IsOutputSide(handler)) return;
    const nvlcfg::CSource* source =
        recordSet.Sources().FindByName(StringOr(field.Properties(), nvlcfg::CField::Source));
    if (source == nullptr) return;
    nvlcfg::CField* input = GetInputField(*m_config, *source, field);
    AddDestinationHandler(input, HandlerId(handler));
    SetPageSourceFieldProperties(input, const_cast<nvlcfg::CField*>(&field));
    SetInputFieldFormattingProperties(input, &field);
}
