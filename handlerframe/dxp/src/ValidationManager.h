#pragma once

// The validation rules of a record set: formulas over a record's fields that must hold before
// its update is formatted. A failing rule's actions blank fields in the output (Clear, Clear
// all), leave fields out of this output (Ignore, Cancel), log a warning (Warn) or NAK the update
// to its contributor (Nak). A formula that throws fails its rule; nothing leaves Validate.
//
// The record-set cache owns its manager, loads the "Validation" setting into it and prepares
// it (field names to IDs) whenever its field definitions may have changed; the transport's
// record formatter runs it for every record it formats while it holds rules. Threads: the
// handler's event-loop thread. Per record, the work is bit-set arithmetic over field IDs.

#include <Brantel/BTLBitVec.h>
#include <Calcetta/Calcetta.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/UpdateTracker.h>
#include <XmlConfigStore/ValidationProps.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FieldHistory.h"

namespace nvldata {
class CRecord;
}

namespace nvlhand::impl::dxp {

class CCacheRecordSetStatus;
class CCacheRecordStatus;

// One record as seen through an update tracker in one data layer.
struct CUpdateTrackerRecordInstance {
    nvldata::utils::CUpdateTracker* tracker;
    nvldata::CRecord* record;
    std::uint64_t layer;

    // Merges `fields` into the tracker for the record, with the current transaction type.
    void Mark(const btl::BTLBitVec& fields, nvldata::CDataXactInfo::EXactType type) const;
    void Remove() const { tracker->PopRecord(record); }
};

class CRecordSetValidationRule {
public:
    CRecordSetValidationRule(const CValidationProps::ValidationRule& config,
                             CCacheRecordSetStatus& recordSetCache);

    // Resolves the formula's and the actions' field names against the record set.
    void Prepare(const nvldata::CRecordSet& recordSet);

    const CValidationProps::ValidationRule& GetConfig() const { return m_config; }
    bool IsCompiled() const { return m_compiled; }
    nvl::calcetta::CStoredExpression* GetExpression() const { return m_expression.get(); }
    bool Naks() const { return m_nak; }
    bool Warns() const { return m_warn; }
    const std::string& GetWarningHeading() const { return m_heading; }
    const btl::BTLBitVec& GetDependentFields() const { return m_dependent; }
    const btl::BTLBitVec& GetClearFields() const { return m_clear; }
    const btl::BTLBitVec& GetIgnoreFields() const { return m_ignore; }

private:
    const CValidationProps::ValidationRule& m_config;
    std::shared_ptr<nvl::calcetta::CStoredExpression> m_expression;
    bool m_compiled = false;
    bool m_nak = false;
    bool m_warn = false;
    std::string m_heading;
    btl::BTLBitVec m_dependent;
    btl::BTLBitVec m_clear;
    btl::BTLBitVec m_ignore;
};

// The running result of validating one record.
struct CRecordValidationActionSet {
    bool valid = false;
    btl::BTLBitVec clearFields;
    btl::BTLBitVec ignoreFields;
    btl::BTLBitVec failedRuleFields;
};

class CRecordSetValidationManager : public CValidationProps {
public:
    explicit CRecordSetValidationManager(CCacheRecordSetStatus& recordSetCache);
    ~CRecordSetValidationManager() override;

    // Replaces the rules from the "Validation" setting's text (empty: no rules). Throws the
    // configuration store's exceptions for text that is not valid; the rules are then gone.
    void LoadSettings(const std::string& text);
    void Prepare();
    bool HasRules() const { return !m_rules.empty(); }

    // Validates one record: leaves the fields to format in `validated`, the fields to blank in
    // `blanked`, the fields to hold for later in `targetOutput`, and takes the source record out
    // of the output tracker. `nak` may be null.
    void Validate(CCacheRecordStatus& recordCache, const CUpdateTrackerRecordInstance& source,
                  const CUpdateTrackerRecordInstance& targetOutput,
                  const CUpdateTrackerRecordInstance& validated,
                  const CUpdateTrackerRecordInstance& blanked, nvldata::INAKNotification* nak);

private:
    void EvaluateRule(const CRecordSetValidationRule& rule, nvldata::CRecord& target,
                      nvldata::INAKNotification* nak);
    std::string FailureText(const CRecordSetValidationRule& rule,
                            const nvldata::CRecord& target) const;

    CCacheRecordSetStatus& m_recordSetCache;
    std::vector<std::unique_ptr<CRecordSetValidationRule>> m_rules;
    CRecordValidationActionSet m_actions;
    CCalcettaRecordLookup m_lookup;
    nvldata::CValue m_result;
    btl::BTLBitVec m_pending;
    btl::BTLBitVec m_scratch;
};

}  // namespace nvlhand::impl::dxp
