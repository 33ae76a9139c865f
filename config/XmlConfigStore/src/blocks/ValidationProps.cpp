#include "XmlConfigStore/ValidationProps.h"

#include <Brantel/BTLStringUtils.h>

#include <string>

#include "BlockValues.h"

using namespace xcfgblock;

namespace {

using Action = CValidationProps::ValidationAction;

constexpr char kActions[] = "Actions";
constexpr char kActionPrefix[] = "Action-";

struct TypeText {
    Action::eValidationActionType type;
    const char* text;
};

constexpr TypeText kTypeTexts[] = {
    {Action::eNak, "Nak"},   {Action::eClear, "Clear"},   {Action::eIgnore, "Ignore"},
    {Action::eWarn, "Warn"}, {Action::eCancel, "Cancel"}, {Action::eClearAll, "Clear all"},
};

// The stored text of a type; empty for a value outside the table.
const char* TextOf(Action::eValidationActionType type) {
    for (const TypeText& entry : kTypeTexts)
        if (entry.type == type) return entry.text;
    return "";
}

// The type a stored text names, exactly and case-sensitively. A text that names no type reads
// as a missing one does, as Warn, so every action read has a defined type.
Action::eValidationActionType TypeOf(const std::string& text) {
    for (const TypeText& entry : kTypeTexts)
        if (text == entry.text) return entry.type;
    return Action::eWarn;
}

}  // namespace

CValidationProps::CValidationProps() : CPrivateProperty("validation") {}

CValidationProps::~CValidationProps() = default;

const CValidationProps::Config& CValidationProps::GetConfig() const {
    return m_config;
}

void CValidationProps::SetConfig(const Config& config) {
    if (&config != &m_config) m_config = config;
    SetConfigToProperties();
}

void CValidationProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CValidationProps::ResetConfigData() {
    m_config.rules.clear();
}

bool CValidationProps::GetConfigFromProperties() {
    for (const auto& [name, node] : Properties()) {
        ValidationRule rule;
        rule.name = name;
        node.GetValueFromProperty("Description", rule.description, std::string());
        node.GetValueFromProperty("Formula", rule.formula, std::string());
        if (const CPrivateProperty* actions = node.GetProperty(kActions)) {
            // Actions are written as Action-1, Action-2, ...: numeric order restores the
            // written order also past nine actions.
            for (const CPrivateProperty* actionNode : NumberedNodes(*actions, kActionPrefix)) {
                std::string type;
                actionNode->GetValueFromProperty("ActionType", type, std::string("Warn"));
                Action action;
                action.type = TypeOf(type);
                actionNode->GetValueFromProperty("Field", action.field, std::string());
                rule.actions.push_back(std::move(action));
            }
        }
        m_config.rules.emplace(name, std::move(rule));
    }
    return true;
}

bool CValidationProps::SetConfigToProperties() {
    Clear();
    for (const auto& [name, rule] : m_config.rules) {
        CPrivateProperty& node = AddProperty(btl::EscapeXMLChars(name));
        if (!rule.description.empty()) SetText(node, "Description", rule.description);
        SetText(node, "Formula", rule.formula);
        CPrivateProperty& actions = node.AddProperty(kActions);
        int n = 0;
        for (const Action& action : rule.actions) {
            std::string actionName;
            btl::FormatString(actionName, "Action-%d", ++n);
            CPrivateProperty& actionNode = actions.AddProperty(actionName);
            actionNode.SetValueToProperty("ActionType", TextOf(action.type));
            if (!action.field.empty()) SetText(actionNode, "Field", action.field);
        }
    }
    return true;
}
