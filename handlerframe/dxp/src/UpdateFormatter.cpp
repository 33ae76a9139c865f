#include "UpdateFormatter.h"

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLUtf8.h>
#include <PlexaroCore/DataModel.h>

#include <cstring>
#include <exception>

#include "CacheFieldDefStatus.h"
#include "CacheRecordStatus.h"
#include "FieldHistory.h"
#include "FilterFormattingInterface.h"

namespace nvlhand::impl::dxp {

using nvldata::CValue;

namespace {

// Control fields that go out whether or not they are contributed.
bool IsAlwaysOutput(const std::string& name) {
    return name == "UPDATE_EVENT_TYPE" || name == "CTL_UPDATE_SEQUENCE_NUM";
}

bool IsQutexHint(CValue::EOrigReprHint hint) {
    return hint == CValue::orh_TraditionalChinese || hint == CValue::orh_Japanese ||
           hint == CValue::orh_Unicode;
}

}  // namespace

CDataTransportUpdateFormatter::CDataTransportUpdateFormatter(
    CDataTransport& transport, std::uint64_t targetLayer,
    nvlrules::CFormattingFailureHandler& failureHandler, const CVPIManager& postUserManager)
    : m_transport(transport),
      m_targetLayer(targetLayer),
      m_failureHandler(failureHandler),
      m_postUserManager(postUserManager) {}

void CDataTransportUpdateFormatter::Setup(EPass pass, nvldata::CRecord& target,
                                          nvldata::CRecord& source, std::uint64_t sourceLayer,
                                          nvldata::utils::CUpdateTracker* compareTracker) {
    m_pass = pass;
    m_target = &target;
    m_source = &source;
    m_sourceLayer = sourceLayer;
    m_compareTracker = compareTracker;
}

bool CDataTransportUpdateFormatter::HandlerStats() const {
    return m_handlerInterface && m_handlerInterface->IsFilteringEnabled();
}

bool CDataTransportUpdateFormatter::RecordSetStats() const {
    return m_recordSetInterface && m_recordSetInterface->IsFilteringEnabled();
}

void CDataTransportUpdateFormatter::CountChanged() {
    if (HandlerStats())
        m_handlerInterface->CountChangedField();
    else if (RecordSetStats())
        m_recordSetInterface->CountChangedField();
    else if (m_handlerInterface)
        m_handlerInterface->CountChangedField();
}

void CDataTransportUpdateFormatter::CountDuplicate() {
    if (HandlerStats())
        m_handlerInterface->CountDuplicateField();
    else if (RecordSetStats())
        m_recordSetInterface->CountDuplicateField();
}

void CDataTransportUpdateFormatter::OnFieldPartial(nvldata::CRecord&, std::uint64_t fieldId,
                                                   std::uint64_t start, std::uint64_t end) {
    if (m_pass == pass_Blank)
        FormatBlank(fieldId);
    else
        FormatNormal(fieldId, start, end);
}

void CDataTransportUpdateFormatter::FormatBlank(std::uint64_t fieldId) {
    nvldata::CField& field = m_target->GetField(fieldId);
    CFilterFormattingInterface* stats =
        HandlerStats() ? m_handlerInterface : RecordSetStats() ? m_recordSetInterface : nullptr;
    if (stats) {
        if (field.GetValue(m_targetLayer).IsNull()) {
            stats->CountDuplicateField();
            return;
        }
        field.SetValueNull(m_targetLayer);
        stats->CountChangedField();
        return;
    }
    field.SetValueNull(m_targetLayer);
    if (m_handlerInterface) m_handlerInterface->CountChangedField();
}

void CDataTransportUpdateFormatter::FormatNormal(std::uint64_t fieldId, std::uint64_t start,
                                                 std::uint64_t end) {
    const CValue& source = m_source->GetField(fieldId).GetValue(m_sourceLayer);
    m_value = source;
    m_postUserManager.SetPostUserFromValue(m_value, source);

    nvldata::CRecordSet& recordSet = m_target->GetParent();
    if (fieldId >= recordSet.GetFieldDefCount()) return;
    const nvldata::CFieldDef& fieldDef = recordSet.GetFieldDef(fieldId);
    CCacheFieldDefStatus* cache = m_transport.FieldDefCacheOf(fieldDef);
    if (!cache) return;
    KeepHistory(*cache, m_target->GetField(fieldId), m_value);
    if (!cache->IsContributed() && !IsAlwaysOutput(fieldDef.GetName())) return;

    bool changed = false;
    const CMappedStringFormattingUser& mapped = cache->GetMappedStringUser();
    if (mapped.IsBound()) changed = mapped.Apply(m_value);
    const auto& setProps = recordSet.Properties();
    if (!setProps.IsNull(nvldata::CRecordSet::prop_PageBased) &&
        setProps.GetBool(nvldata::CRecordSet::prop_PageBased))
        changed = OverlayStaticText(fieldDef, m_value);

    nvlrules::CExcelFormatter& formatter = cache->GetFormatter();
    if (formatter.FormattingEnabled() && !m_value.IsNull()) {
        try {
            if (formatter.ExecuteFormatting(m_value, m_formatted, fieldDef, &m_failureHandler)) {
                m_value = m_formatted;
                changed = true;
            }
        } catch (const std::exception& e) {
            btl::LogWarn("Failed to apply format [%s] to value[%s].\n%s.",
                         formatter.GetExcelStyle().c_str(), m_value.GetRawString().c_str(),
                         e.what());
        } catch (...) {
            btl::LogErr("Failed to apply format [%s] to value[%s].\nUnexpected exception.",
                        formatter.GetExcelStyle().c_str(), m_value.GetRawString().c_str());
        }
    }

    if (!changed && (start != 0 || end != 0))
        ApplyPartial(fieldId, source, start, end);
    else
        WriteFull(fieldId, fieldDef, m_value);
}

void CDataTransportUpdateFormatter::KeepHistory(const CCacheFieldDefStatus& cache,
                                                nvldata::CField& field, const CValue& value) {
    auto* history = static_cast<CCacheFieldHistory*>(field.GetHistory());
    if (!cache.HasHistory()) {
        if (history) field.SetHistory(nullptr);
        return;
    }
    if (!history) {
        history = new CCacheFieldHistory(cache.GetHistorySize());
        field.SetHistory(history);
    } else {
        history->Resize(cache.GetHistorySize());
    }
    history->Push(value);
}

bool CDataTransportUpdateFormatter::OverlayStaticText(const nvldata::CFieldDef& fieldDef,
                                                      CValue& value) {
    CCacheRecordStatus* cache = m_transport.RecordCacheOf(*m_target);
    if (!cache || cache->GetStaticTexts().empty()) return false;
    const auto& props = fieldDef.Properties();
    if (props.IsNull(nvldata::CFieldDef::prop_Row)) return false;
    const std::int32_t line = props.GetInt(nvldata::CFieldDef::prop_Row);
    const std::vector<std::string>& entries = cache->GetStaticTexts();
    if (line < 1 || static_cast<std::uint64_t>(line) > entries.size()) return false;
    const std::string& text = value.GetString(fieldDef);
    if (!btl::utf8::Utf8OverlayStaticColumns(entries[line - 1], text, m_text, false, false))
        return false;
    CValue::EOrigReprHint hint = value.GetOrigReprHint();
    if (btl::IsStringASCII(text) && !btl::IsStringASCII(m_text)) {
        const CValue::EOrigReprHint outHint =
            m_target->GetField(fieldDef).GetValue(m_targetLayer).GetOrigReprHint();
        if (IsQutexHint(outHint)) hint = outHint;
    }
    value.SetString(m_text, hint);
    return true;
}

void CDataTransportUpdateFormatter::ApplyPartial(std::uint64_t fieldId, const CValue& source,
                                                 std::uint64_t start, std::uint64_t end) {
    nvldata::CField& field = m_target->GetField(fieldId);
    try {
        m_postUserManager.SetPostUserFromValue(field, m_targetLayer, source);
        const CValue& output = field.GetValue(m_targetLayer);
        if (source.HasQUTEX() && (output.HasQUTEX() || output.IsNull())) {
            source.GetPartialQUTEXString(start, end, m_text);
            field.SetValueQUTEXPartial(m_targetLayer, m_text, start, 0);
        } else {
            source.GetPartialString(start, end, m_text);
            field.SetValuePartial(m_targetLayer, m_text, start, 0, source.GetOrigReprHint());
        }
    } catch (const std::exception& e) {
        btl::LogErr("Failed to apply partial update [%s], field_id[%d]. Source record [%s] "
                    "record set [%s]. Target record [%s] record set [%s].",
                    e.what(), static_cast<int>(fieldId), m_source->GetName().c_str(),
                    m_source->GetParent().GetName().c_str(), m_target->GetName().c_str(),
                    m_target->GetParent().GetName().c_str());
    }
    CountChanged();
}

void CDataTransportUpdateFormatter::WriteFull(std::uint64_t fieldId,
                                              const nvldata::CFieldDef& fieldDef,
                                              const CValue& value) {
    nvldata::CField& field = m_target->GetField(fieldId);
    const bool compare = HandlerStats() || RecordSetStats() ||
                         (m_compareTracker && m_compareTracker->IsRecordFieldDirty(m_target, fieldId));
    if (!compare) {
        field.SetValue(m_targetLayer, value);
        if (m_handlerInterface) m_handlerInterface->CountChangedField();
        return;
    }
    if (value.QuickCompareEqual(field.GetValue(m_targetLayer), &fieldDef, &fieldDef)) {
        CountDuplicate();
        return;
    }
    field.SetValue(m_targetLayer, value);
    CountChanged();
}

}  // namespace nvlhand::impl::dxp
