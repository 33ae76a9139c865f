#include "ValidationManager.h"

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <exception>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

namespace {

using Action = CValidationProps::ValidationAction;

void SetBit(btl::BTLBitVec& bits, std::uint64_t index) {
    if (index < bits.Size()) bits.SetBit(static_cast<std::size_t>(index), 1);
}

void Reset(btl::BTLBitVec& bits, std::size_t size) {
    bits.Resize(size, 0);
    bits.ClearAll();
}

}  // namespace

void CUpdateTrackerRecordInstance::Mark(const btl::BTLBitVec& fields,
                                        nvldata::CDataXactInfo::EXactType type) const {
    if (fields.FindFirstSet() != btl::BTLBitVec::npos)
        tracker->MergeUpdatedFields(record, fields, type);
}

// ---- rules ----

CRecordSetValidationRule::CRecordSetValidationRule(const CValidationProps::ValidationRule& config,
                                                   CCacheRecordSetStatus& recordSetCache)
    : m_config(config) {
    m_compiled = recordSetCache.GetHandlerCache().CompileExpression(config.formula, m_expression);
    if (!m_compiled) m_expression.reset();
}

void CRecordSetValidationRule::Prepare(const nvldata::CRecordSet& recordSet) {
    const std::size_t count = static_cast<std::size_t>(recordSet.GetFieldDefCount());
    Reset(m_dependent, count);
    Reset(m_clear, count);
    Reset(m_ignore, count);
    m_nak = m_warn = false;
    m_heading.clear();
    if (m_expression)
        for (const std::string& name : m_expression->GetDependentFields())
            if (const nvldata::CFieldDef* fieldDef = recordSet.FieldDefs().FindByName(name))
                SetBit(m_dependent, fieldDef->GetID());
    for (const Action& action : m_config.actions) {
        switch (action.type) {
            case Action::eNak:
                m_nak = true;
                break;
            case Action::eClear:
            case Action::eIgnore:
                if (const nvldata::CFieldDef* fieldDef = recordSet.FieldDefs().FindByName(action.field))
                    SetBit(action.type == Action::eClear ? m_clear : m_ignore, fieldDef->GetID());
                break;
            case Action::eWarn:
                m_warn = true;
                m_heading = action.field;
                break;
            case Action::eCancel:
                m_ignore.SetAll(1);
                break;
            case Action::eClearAll:
                m_clear.SetAll(1);
                break;
        }
    }
}

// ---- manager ----

CRecordSetValidationManager::CRecordSetValidationManager(CCacheRecordSetStatus& recordSetCache)
    : m_recordSetCache(recordSetCache), m_lookup(recordSetCache.GetHandlerCache().GetTransport()) {}

CRecordSetValidationManager::~CRecordSetValidationManager() = default;

void CRecordSetValidationManager::LoadSettings(const std::string& text) {
    m_rules.clear();
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, text);
    for (const auto& [name, rule] : GetConfig().rules)
        m_rules.push_back(std::make_unique<CRecordSetValidationRule>(rule, m_recordSetCache));
    Prepare();
}

void CRecordSetValidationManager::Prepare() {
    const nvldata::CRecordSet& recordSet = m_recordSetCache.GetRecordSet();
    const std::size_t count = static_cast<std::size_t>(recordSet.GetFieldDefCount());
    Reset(m_actions.clearFields, count);
    Reset(m_actions.ignoreFields, count);
    Reset(m_actions.failedRuleFields, count);
    m_actions.valid = true;
    for (auto& rule : m_rules) rule->Prepare(recordSet);
}

void CRecordSetValidationManager::Validate(CCacheRecordStatus& recordCache,
                                           const CUpdateTrackerRecordInstance& source,
                                           const CUpdateTrackerRecordInstance& targetOutput,
                                           const CUpdateTrackerRecordInstance& validated,
                                           const CUpdateTrackerRecordInstance& blanked,
                                           nvldata::INAKNotification* nak) {
    if (!m_actions.valid) {
        m_actions.valid = true;
        m_actions.clearFields.ClearAll();
        m_actions.ignoreFields.ClearAll();
        m_actions.failedRuleFields.ClearAll();
    }
    m_lookup.Begin(*source.record, source.layer, &recordCache, source.tracker);
    for (const auto& rule : m_rules) {
        m_lookup.Values().Clear();
        EvaluateRule(*rule, *targetOutput.record, nak);
    }

    const auto type = m_recordSetCache.GetHandlerCache().GetTransport().GetXactType();
    m_pending = source.tracker->GetBitVector(source.record);
    m_pending.Resize(m_actions.clearFields.Size(), 0);
    m_scratch = m_pending;  // to format
    m_scratch.RemoveMatches(m_actions.clearFields);
    m_scratch.RemoveMatches(m_actions.ignoreFields);
    m_pending.And(m_actions.failedRuleFields);  // to hold

    blanked.Remove();
    blanked.Mark(m_actions.clearFields, type);
    validated.Mark(m_scratch, type);
    targetOutput.Remove();
    m_pending.Or(m_actions.clearFields);
    targetOutput.Mark(m_pending, type);
    if (source.record != targetOutput.record) source.Remove();
}

void CRecordSetValidationManager::EvaluateRule(const CRecordSetValidationRule& rule,
                                               nvldata::CRecord& target,
                                               nvldata::INAKNotification* nak) {
    // A formula that did not compile (logged when it was loaded) takes no part.
    if (!rule.GetExpression()) return;
    bool failed = false;
    try {
        m_result.SetNull();
        const nvldata::CValue& out = rule.GetExpression()->Evaluate(m_result, m_lookup);
        failed = out.GetType() == nvldata::CValue::type_Bool && !out.GetBool();
    } catch (const std::exception& e) {
        failed = true;
        btl::LogWarn("Evaluation of validation rule failed (validation will fail):\r\n%s\r\n"
                     "Evaluation error: %s",
                     FailureText(rule, target).c_str(), e.what());
    } catch (...) {
        failed = true;
    }
    if (!failed) return;
    m_actions.valid = false;
    m_actions.clearFields.Or(rule.GetClearFields());
    m_actions.ignoreFields.Or(rule.GetIgnoreFields());
    m_actions.failedRuleFields.Or(rule.GetDependentFields());
    std::string text;
    if (rule.Warns()) {
        text = FailureText(rule, target);
        btl::LogWarn("%s", text.c_str());
    }
    if (rule.Naks()) {
        if (text.empty()) text = FailureText(rule, target);
        if (nak) nak->NotifyNAK(target, 0, 1, text);
    }
}

std::string CRecordSetValidationManager::FailureText(const CRecordSetValidationRule& rule,
                                                     const nvldata::CRecord& target) const {
    const CValidationProps::ValidationRule& config = rule.GetConfig();
    std::string description;
    if (!config.description.empty()) description = " (" + config.description + ")";
    const std::string details = m_lookup.Values().Details();
    std::string text = "Validation failure for " + m_recordSetCache.GetRecordSet().GetName() +
                       " [" + target.GetName() + "] rule '" + config.name + "'" + description +
                       ". Formula: '" + config.formula + "'. " + details;
    if (!rule.GetWarningHeading().empty()) text = rule.GetWarningHeading() + ":\r\n" + text;
    return text;
}

}  // namespace nvlhand::impl::dxp
