#include "XmlConfigStore/MappedStringProps.h"

#include <Brantel/BTLStringUtils.h>

#include <string>

#include "BlockValues.h"

CMappedStringProps::CMappedStringProps() : CPrivateProperty("mappedstringformatting") {}

CMappedStringProps::~CMappedStringProps() = default;

const CMappedStringProps::Config& CMappedStringProps::GetConfig() const {
    return m_config;
}

void CMappedStringProps::SetConfig(const Config& config) {
    if (&config != &m_config) m_config = config;
    SetConfigToProperties();
}

void CMappedStringProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CMappedStringProps::ResetConfigData() {
    m_config.definitions.clear();
}

bool CMappedStringProps::GetConfigFromProperties() {
    for (const auto& [name, node] : Properties()) {
        MappingDefinition definition;
        definition.name = name;
        for (const auto& [input, mapped] : node.Properties())
            definition.mappings.emplace(
                input, mapped.Values().empty() ? std::string() : mapped.Values().front());
        m_config.definitions.emplace(name, std::move(definition));
    }
    return true;
}

bool CMappedStringProps::SetConfigToProperties() {
    Clear();
    for (const auto& [name, definition] : m_config.definitions) {
        CPrivateProperty& node = AddProperty(btl::EscapeXMLChars(name));
        for (const auto& [input, output] : definition.mappings)
            xcfgblock::SetText(node, btl::EscapeXMLChars(input).c_str(), output);
    }
    return true;
}
