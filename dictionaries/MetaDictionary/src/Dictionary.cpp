// The value classes of the dictionary.

#include <limits>
#include <utility>

#include "MetaDictionary/MetadataAccess.h"

namespace nvl::metadatadict {

CCommandParameter::CCommandParameter(EParameterType type, std::string description, bool usesDefault)
    : m_type(type),
      m_description(std::move(description)),
      m_usesDefault(usesDefault),
      m_lower(std::numeric_limits<int32_t>::min()),
      m_upper(std::numeric_limits<int32_t>::max()) {}

void CCommandParameter::SetIntegerLimits(int32_t lower, int32_t upper) {
    m_lower = lower;
    m_upper = upper;
}

void CCommandParameter::AddChoice(int32_t value, std::string description) {
    m_choiceValues.push_back(value);
    m_choiceDescriptions.push_back(std::move(description));
}

CControlCommand::CControlCommand(uint64_t id, std::string description)
    : m_id(id), m_description(std::move(description)) {}

const CCommandParameter* CControlCommand::GetParameterAt(size_t index) const {
    return index < m_parameters.size() ? &m_parameters[index] : nullptr;
}

CCommandParameter& CControlCommand::AddParameter(CCommandParameter parameter) {
    m_parameters.push_back(std::move(parameter));
    return m_parameters.back();
}

CControlItem::CControlItem(uint16_t id, std::string description)
    : m_id(id), m_description(std::move(description)) {}

const CControlCommand* CControlItem::GetCommand(uint64_t id) const {
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

bool CControlItem::AddCommand(CControlCommand command) {
    const uint64_t id = command.GetID();
    return m_commands.emplace(id, std::move(command)).second;
}

const CControlItem* CMetadataAccess::GetControlItem(uint16_t id) const {
    const auto it = m_controlItems.find(id);
    return it == m_controlItems.end() ? nullptr : &it->second;
}

}  // namespace nvl::metadatadict
