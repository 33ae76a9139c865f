#include "FieldHistory.h"

#include <HandlerFrame/DataTransport.h>

#include <PlexaroCore/DataModel.h>

#include <cstdio>

#include "CacheFieldDefStatus.h"
#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

using nvldata::CValue;

// ---- reads ----

bool CCacheCalcettaValue::IsMissingOrUnpopulated() const {
    return m_missing || (m_found && m_value && m_value->GetType() == CValue::type_Unpopulated);
}

std::string CCacheCalcettaValue::Text() const {
    char index[32];
    std::snprintf(index, sizeof index, "[%d]", static_cast<int>(m_index));
    if (m_found && m_value) {
        std::string text = *m_name;
        if (m_index != 0) text += index;
        text += "=(";
        if (m_value->GetType() == CValue::type_Unpopulated)
            text += "<UNPOPULATED>";
        else if (m_value->IsNull())
            text += "<NULL>";
        else
            text += m_value->GetRawString();
        return text + ")";
    }
    if (m_missing) return "Missing Field '" + *m_name + "'";
    if (m_outOfRange) return "History Index out of range '" + *m_name + index + "'";
    return std::string();
}

CCacheCalcettaValue& CCacheCalcettaValueSet::Add(const std::string& name, CValue& target,
                                                 std::uint64_t index) {
    if (m_count == m_values.size()) m_values.emplace_back();
    CCacheCalcettaValue& entry = m_values[m_count++];
    entry.Reset(name, target, index);
    return entry;
}

bool CCacheCalcettaValueSet::AnyMissingOrUnpopulated() const {
    for (std::size_t i = 0; i < m_count; ++i)
        if (m_values[i].IsMissingOrUnpopulated()) return true;
    return false;
}

std::string CCacheCalcettaValueSet::Details() const {
    std::string text;
    if (!m_failureCode.empty()) text = "Failure Code: [" + m_failureCode + "] ";
    text += "Fields: [";
    for (std::size_t i = 0; i < m_count; ++i) {
        if (i) text += ", ";
        text += m_values[i].Text();
    }
    return text + "] ";
}

// ---- history ----

CCacheFieldHistory::CCacheFieldHistory(std::uint64_t depth)
    : m_values(static_cast<std::size_t>(depth + 1)), m_depth(depth) {
    for (CValue& value : m_values) value.SetUnpopulated();
}

void CCacheFieldHistory::Push(const CValue& value) {
    m_head = (m_head + 1) % (m_depth + 1);
    m_count = std::min(m_count + 1, m_depth + 1);
    m_values[static_cast<std::size_t>(m_head)].SetValue(value, true);
}

void CCacheFieldHistory::Get(CCacheCalcettaValue& entry, std::uint64_t index,
                             bool notChanged) const {
    if (index >= m_depth) {
        entry.SetOutOfRange();
        throw nvl::calcetta::OutOfRange();
    }
    const std::uint64_t ring = m_depth + 1;
    const std::uint64_t back = index + (notChanged ? 1 : 0);
    const CValue& value = m_values[static_cast<std::size_t>((m_head + ring - back) % ring)];
    entry.SetFound(value);
    entry.GetTarget() = value;
}

void CCacheFieldHistory::Clear() {
    for (CValue& value : m_values) value.SetUnpopulated();
    m_count = 0;
    m_head = 0;
}

void CCacheFieldHistory::Resize(std::uint64_t depth) {
    if (depth == m_depth) return;
    std::vector<CValue> values(static_cast<std::size_t>(depth + 1));
    for (CValue& value : values) value.SetUnpopulated();
    const std::uint64_t oldRing = m_depth + 1;
    const std::uint64_t count = std::min(m_count, depth + 1);
    // The newest lands at count - 1, each older one a position lower.
    for (std::uint64_t k = 0; k < count; ++k)
        values[static_cast<std::size_t>(count - 1 - k)] =
            m_values[static_cast<std::size_t>((m_head + oldRing - k) % oldRing)];
    m_values.swap(values);
    m_count = count;
    m_depth = depth;
    m_head = count == 0 ? depth : count - 1;  // the next Push writes position 0
}

// ---- lookups ----

void GetHistoricValue(CDataTransport& transport, nvldata::CRecord& record,
                      CCacheCalcettaValue& entry, const std::string& name, std::uint64_t index,
                      bool notChanged) {
    nvldata::CField* field = record.GetFieldPtr(name, nvldata::CRecord::filter_All);
    if (!field) {
        entry.SetMissing();
        throw nvl::calcetta::FieldNotFound(name);
    }
    const auto* history = static_cast<const CCacheFieldHistory*>(field->GetHistory());
    if (!history) {
        const CCacheFieldDefStatus* cache = transport.FieldDefCacheOf(field->GetFieldDef());
        if (cache && index < cache->GetHistorySize()) return;  // nothing kept yet: null
        entry.SetOutOfRange();
        throw nvl::calcetta::OutOfRange();
    }
    history->Get(entry, index, notChanged);
}

CValue& CCalcettaRecordLookup::GetValue(CValue& result, const std::string& fieldName) const {
    result.SetNull();
    CCacheCalcettaValue& entry = m_values.Add(fieldName, result, 0);
    nvldata::CField* field = m_record->GetFieldPtr(fieldName, nvldata::CRecord::filter_All);
    if (!field) {
        entry.SetMissing();
        throw nvl::calcetta::FieldNotFound(fieldName);
    }
    const CValue& value = field->GetValue(m_layer);
    result = value;
    entry.SetFound(value);
    return result;
}

CValue& CCalcettaRecordLookup::GetPreviousValue(CValue& result, size_t historyIndex,
                                                const std::string& fieldName) const {
    CCacheCalcettaValue& entry = m_values.Add(fieldName, result, historyIndex);
    result.SetNull();
    const bool notChanged = m_tracker && !m_tracker->IsRecordFieldDirty(m_record, fieldName);
    // The history lives on the real record, also when a copy of it is being read.
    nvldata::CRecord& owner = m_cache ? m_cache->GetRecord() : *m_record;
    GetHistoricValue(m_transport, owner, entry, fieldName, historyIndex, notChanged);
    return result;
}

}  // namespace nvlhand::impl::dxp
