#pragma once

// CCacheFieldDefStatus: how one field of a record set is prepared for output (on the field
// definition's local data): its spreadsheet-style formatter, whether it is contributed, how
// much history it keeps, the mapped-string format it names and, for a derived field, its
// compiled formula, schedule and the fields it reads (bit vectors indexed by field ID).
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLBitVec.h>
#include <Calcetta/Calcetta.h>
#include <PlexaroCore/LocalData.h>
#include <RulesKit/ExcelFormatter.h>

#include <cstdint>
#include <memory>
#include <string>

#include "MappedStringFormatting.h"

namespace nvldata {
class CFieldDef;
}

namespace nvlhand::impl::dxp {

class CCacheRecordSetStatus;

class CCacheFieldDefStatus : public nvlcmn::ILocalData, public IMappedStringOwner {
public:
    enum ESchedule : std::uint32_t { schedule_Record = 0, schedule_Field = 1, schedule_Initial = 2 };

    CCacheFieldDefStatus(std::unique_ptr<nvlrules::CExcelFormatter> formatter,
                         CCacheRecordSetStatus& recordSetCache, const nvldata::CFieldDef& fieldDef);
    ~CCacheFieldDefStatus() override;

    // The field's configuration settings; those marked "reported" tell the transport's
    // reconfiguration recorder that the field's formatting changed.
    void SetLength();  // reported
    void SetCalculated(bool calculated) { m_calculated = calculated; }
    void SetFormattingStyle(const std::string& style);  // reported
    void SetAlignment(const std::string& alignment);    // reported
    void SetScalingFactor(std::int32_t factor);         // reported
    void SetContributed(bool contributed);              // reported
    void SetFormula(const std::string& text);
    void SetMappedFormat(const std::string& name);  // reported
    void SetSchedule(const std::string& text);
    void SetHistorySize(std::uint64_t size) { m_historySize = size; }

    bool IsContributed() const { return m_contributed; }
    bool IsCalculated() const { return m_calculated; }
    std::uint64_t GetHistorySize() const { return m_historySize; }
    bool HasHistory() const { return m_historySize > 0; }
    bool IsDerived() const { return m_calculated && m_expression != nullptr; }
    ESchedule GetSchedule() const { return m_schedule; }
    void SetScheduleValue(ESchedule schedule) { m_schedule = schedule; }
    const std::string& GetFormula() const { return m_formula; }
    const std::string& GetMappedFormat() const { return m_mappedFormat; }
    const std::shared_ptr<nvl::calcetta::CStoredExpression>& GetExpression() const {
        return m_expression;
    }
    nvlrules::CExcelFormatter& GetFormatter() const { return *m_formatter; }
    const CMappedStringFormattingUser& GetMappedStringUser() const { return m_mappedUser; }
    // The table of the field's mapped format changed: the field is formatted again.
    void OnMappedStringChanged() override { ReportFormattingChange(); }
    CCacheRecordSetStatus& GetRecordSetCache() const { return m_recordSetCache; }
    const nvldata::CFieldDef& GetFieldDef() const { return m_fieldDef; }

    // Dependencies, rebuilt by the record set's derived-field ordering.
    btl::BTLBitVec& Dependencies() { return m_dependencies; }
    btl::BTLBitVec& DerivedDependencies() { return m_derivedDependencies; }
    btl::BTLBitVec& OwnId() { return m_ownId; }

    // Whether the record set's derived-field lists refer to this cache; kept by the record-set
    // cache so that whichever of the two goes first leaves no dangling reference.
    bool IsListed() const { return m_listed; }
    void SetListed(bool listed) { m_listed = listed; }

private:
    void ReportFormattingChange();

    std::unique_ptr<nvlrules::CExcelFormatter> m_formatter;
    CCacheRecordSetStatus& m_recordSetCache;
    const nvldata::CFieldDef& m_fieldDef;
    std::string m_formula;
    std::string m_mappedFormat;
    CMappedStringFormattingUser m_mappedUser{*this};
    bool m_calculated = false;
    bool m_contributed = true;
    std::uint64_t m_historySize = 0;
    btl::BTLBitVec m_dependencies;
    btl::BTLBitVec m_derivedDependencies;
    btl::BTLBitVec m_ownId;
    std::shared_ptr<nvl::calcetta::CStoredExpression> m_expression;
    ESchedule m_schedule = schedule_Field;
    bool m_listed = false;
};

}  // namespace nvlhand::impl::dxp
