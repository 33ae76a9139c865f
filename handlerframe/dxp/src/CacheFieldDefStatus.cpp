#include "CacheFieldDefStatus.h"

#include <HandlerFrame/DataTransport.h>

#include <PlexaroCore/DataModel.h>

#include <strings.h>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"

namespace nvlhand::impl::dxp {

CCacheFieldDefStatus::CCacheFieldDefStatus(std::unique_ptr<nvlrules::CExcelFormatter> formatter,
                                           CCacheRecordSetStatus& recordSetCache,
                                           const nvldata::CFieldDef& fieldDef)
    : m_formatter(std::move(formatter)), m_recordSetCache(recordSetCache), m_fieldDef(fieldDef) {}

CCacheFieldDefStatus::~CCacheFieldDefStatus() {
    if (m_listed) m_recordSetCache.RemoveDerivedField(*this, true);
}

void CCacheFieldDefStatus::ReportFormattingChange() {
    m_recordSetCache.GetHandlerCache().GetTransport().RecordFieldDef(m_recordSetCache, m_fieldDef,
                                                                    true, false, false);
}

void CCacheFieldDefStatus::SetLength() { ReportFormattingChange(); }

void CCacheFieldDefStatus::SetFormattingStyle(const std::string& style) {
    m_formatter->SetExcelStyle(style);
    ReportFormattingChange();
}

void CCacheFieldDefStatus::SetAlignment(const std::string& alignment) {
    m_formatter->SetAlignment(alignment);
    ReportFormattingChange();
}

void CCacheFieldDefStatus::SetScalingFactor(std::int32_t factor) {
    m_formatter->SetScalingFactor(factor);
    ReportFormattingChange();
}

void CCacheFieldDefStatus::SetContributed(bool contributed) {
    m_contributed = contributed;
    ReportFormattingChange();
}

void CCacheFieldDefStatus::SetMappedFormat(const std::string& name) {
    m_mappedFormat = name;
    m_mappedUser.SetMapping(name, &m_recordSetCache.GetHandlerCache().GetMappedStrings());
    ReportFormattingChange();
}

void CCacheFieldDefStatus::SetSchedule(const std::string& text) {
    if (strcasecmp(text.c_str(), "RECORD") == 0)
        m_schedule = schedule_Record;
    else if (strcasecmp(text.c_str(), "FIELD") == 0)
        m_schedule = schedule_Field;
    else if (strcasecmp(text.c_str(), "INITIAL") == 0)
        m_schedule = schedule_Initial;
}

void CCacheFieldDefStatus::SetFormula(const std::string& text) {
    m_formula = text;
    if (text.empty()) {
        m_expression.reset();
        m_recordSetCache.RemoveDerivedField(*this, false);
        return;
    }
    std::shared_ptr<nvl::calcetta::CStoredExpression> expression;
    if (m_recordSetCache.GetHandlerCache().CompileExpression(text, expression)) {
        m_expression = std::move(expression);
        m_recordSetCache.AddDerivedField(*this);
    } else {
        m_expression.reset();
        m_recordSetCache.RemoveDerivedField(*this, false);
    }
}

}  // namespace nvlhand::impl::dxp
