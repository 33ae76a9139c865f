#include <HandlerFrame/DataXactBuilder.h>

#include <PlexaroCore/ContainerExceptions.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroCore/Value.h>

#include <algorithm>
#include <iterator>

namespace nvlhand::impl {

namespace {

constexpr std::size_t c_reserved = 16;
// The hint that marks partial text taken from a value's QUTEX form.
constexpr auto c_qutexHint = static_cast<nvldata::CValue::EOrigReprHint>(1);

bool SameList(const nvldata::CRecipients& a, const std::int32_t* ids, std::size_t count) {
    return a.count == count && (count == 0 || std::equal(ids, ids + count, a.ids));
}

const std::int32_t* ArrayProperty(const auto& properties, std::uint32_t id, std::size_t& count) {
    if (properties.IsPropertyNull(id)) {
        count = 0;
        return nullptr;
    }
    std::uint64_t n = 0;
    const std::int32_t* ids = properties.GetPropertyArray(id, n);
    count = static_cast<std::size_t>(n);
    return ids;
}

}  // namespace

CDataXactBuilder::CDataXactBuilder() {
    m_allRecipients.reserve(c_reserved);
}

void CDataXactBuilder::AddField(const nvldata::CRecipients& recipients, std::uint64_t fieldId,
                                const nvldata::CValue& value) {
    StoreUpdate(recipients, FUD{fieldId, &value, 0, 0});
}

void CDataXactBuilder::AddFieldPartial(const nvldata::CRecipients& recipients,
                                       std::uint64_t fieldId, const nvldata::CValue& value,
                                       std::uint64_t start, std::uint64_t end) {
    StoreUpdate(recipients, FUD{fieldId, &value, start, end});
}

void CDataXactBuilder::StoreUpdate(const nvldata::CRecipients& recipients, const FUD& update) {
    Group* group = nullptr;
    for (std::size_t k = 0; k < m_groupsUsed; ++k) {
        if (SameList(m_groups[k].recipients, recipients.ids, recipients.count)) {
            group = &m_groups[k];
            break;
        }
    }
    if (group == nullptr) {
        if (m_groupsUsed == m_groups.size()) m_groups.emplace_back();
        group = &m_groups[m_groupsUsed++];
        group->recipients = recipients;
        group->updates.clear();
    }
    if (group->updates.empty()) {
        AppendRecips(recipients);
        group->updates.reserve(c_reserved);
    }
    group->updates.push_back(update);
}

void CDataXactBuilder::AppendRecips(const nvldata::CRecipients& recipients) {
    for (std::size_t k = 0; k < recipients.count; ++k) {
        const std::int32_t id = recipients.ids[k];
        if (std::find(m_allRecipients.begin(), m_allRecipients.end(), id) == m_allRecipients.end())
            m_allRecipients.push_back(id);
    }
}

void CDataXactBuilder::WriteFields(nvldata::CDataXact& xact, std::uint64_t layer) {
    const bool chunked = m_groupsUsed > 1;
    for (std::size_t k = 0; k < m_groupsUsed; ++k) {
        const Group& group = m_groups[k];
        if (chunked)
            xact.BeginChunk(group.recipients.ids, group.recipients.ids + group.recipients.count);
        for (const FUD& update : group.updates) {
            if (update.start == update.end) {
                xact.UpdateField(update.fieldId, layer, *update.value);
            } else {
                WritePartial(xact, update.fieldId, layer, *update.value, update.start, update.end,
                             m_scratch);
            }
        }
        if (chunked) xact.EndChunk();
    }
}

nvldata::CRecipients CDataXactBuilder::GetAllRecipients() const {
    if (m_allRecipients.empty()) return {};
    return {m_allRecipients.data(), m_allRecipients.size()};
}

void CDataXactBuilder::Reset() {
    m_allRecipients.clear();
    m_groupsUsed = 0;
}

void CDataXactBuilder::WritePartial(nvldata::CDataXact& xact, std::uint64_t fieldId,
                                    std::uint64_t layer, const nvldata::CValue& value,
                                    std::uint64_t start, std::uint64_t end, std::string& scratch) {
    if (value.IsPostUserTracked()) {
        xact.UpdatePostUser(fieldId, layer, value.GetPostUser());
    } else {
        xact.ResetPostUser(fieldId, layer);
    }
    nvldata::CValue::EOrigReprHint hint;
    if (value.HasQUTEX()) {
        value.GetPartialQUTEXString(start, end, scratch);
        hint = c_qutexHint;
    } else {
        value.GetPartialString(start, end, scratch);
        hint = value.GetOrigReprHint();
    }
    xact.UpdateFieldPartial(fieldId, layer, scratch, start, value.GetTimestamp(), hint);
}

void CDataXactBuilderHandler::Reset() {
    CDataXactBuilder::Reset();
    m_ownedRecipients.clear();
}

bool CDataXactBuilderHandler::DetermineRecipients(const nvldata::CRecord& record,
                                                  const nvldata::CFieldDef& fieldDef) {
    m_current = {};
    const auto& recordProps = record.Properties();
    if (recordProps.GetPropertyCount() == 0) throw nvlcmn::CUnknownPropId();
    std::size_t count = 0;
    if (!recordProps.IsPropertyNull(nvldata::CRecord::prop_InterestedHandlers)) {
        SetStaticRecordRecips(record, fieldDef);
    } else if (const std::int32_t* ids = ArrayProperty(
                   fieldDef.Properties(), nvldata::CFieldDef::prop_InterestedHandlers, count)) {
        m_current = {ids, count};
    } else if (const std::int32_t* ids =
                   ArrayProperty(record.GetParent().Properties(),
                                 nvldata::CRecordSet::prop_InterestedHandlers, count)) {
        m_current = {ids, count};
    }
    return m_current.count != 0;
}

void CDataXactBuilderHandler::SetStaticRecordRecips(const nvldata::CRecord& record,
                                                    const nvldata::CFieldDef& fieldDef) {
    std::size_t recordCount = 0;
    std::size_t fieldCount = 0;
    const std::int32_t* recordIds =
        ArrayProperty(record.Properties(), nvldata::CRecord::prop_InterestedHandlers, recordCount);
    // A field without a handler list in a record with one reaches nobody; it must not stop the
    // rest of the record from going out.
    const std::int32_t* fieldIds = ArrayProperty(
        fieldDef.Properties(), nvldata::CFieldDef::prop_InterestedHandlers, fieldCount);
    if (fieldIds == nullptr) return;
    if (SameList(nvldata::CRecipients{recordIds, recordCount}, fieldIds, fieldCount)) {
        m_current = {recordIds, recordCount};
        return;
    }
    const std::size_t room = std::min(recordCount, fieldCount);
    if (room == 0) return;
    auto owned = std::make_shared<std::vector<std::int32_t>>();
    owned->reserve(room);
    // The model keeps its arrays sorted ascending.
    std::set_intersection(recordIds, recordIds + recordCount, fieldIds, fieldIds + fieldCount,
                          std::back_inserter(*owned));
    m_current = {owned->data(), owned->size()};
    m_ownedRecipients.push_back(std::move(owned));
}

void CDataXactBuilderHandler::OnUTEField(nvldata::CRecord& record, std::uint64_t fieldId,
                                         const nvldata::CValue& value) {
    if (DetermineRecipients(record, record.GetParent().GetFieldDef(fieldId)))
        AddField(m_current, fieldId, value);
}

void CDataXactBuilderHandler::OnUTEFieldPartial(nvldata::CRecord& record, std::uint64_t fieldId,
                                                const nvldata::CValue& value, std::uint64_t start,
                                                std::uint64_t end) {
    const nvldata::CFieldDef& fieldDef = record.GetParent().GetFieldDef(fieldId);
    if (!DetermineRecipients(record, fieldDef)) return;
    const auto& props = fieldDef.Properties();
    const bool formatted = !props.IsPropertyNull(nvldata::CFieldDef::prop_OutputFormatting) &&
                           props.GetPropertyBool(nvldata::CFieldDef::prop_OutputFormatting);
    if (formatted) {
        AddField(m_current, fieldId, value);
    } else {
        AddFieldPartial(m_current, fieldId, value, start, end);
    }
}

void CDataXactBuilderHandler::WriteFullTickFields(
    nvldata::CDataXact& xact, std::uint64_t layer, nvldata::CRecord& record,
    const std::map<std::uint64_t, nvldata::CValue>& fields) {
    for (const auto& [fieldId, value] : fields) {
        OnUTEField(record, fieldId, value);
        xact.UpdateField(fieldId, layer, value);
    }
}

void CDataXactBuilderStatusTool::OnUTEField(nvldata::CRecord&, std::uint64_t fieldId,
                                            const nvldata::CValue& value) {
    m_xact.UpdateField(fieldId, m_layer, value);
}

void CDataXactBuilderStatusTool::OnUTEFieldPartial(nvldata::CRecord&, std::uint64_t fieldId,
                                                   const nvldata::CValue& value,
                                                   std::uint64_t start, std::uint64_t end) {
    CDataXactBuilder::WritePartial(m_xact, fieldId, m_layer, value, start, end, m_scratch);
}

}  // namespace nvlhand::impl
