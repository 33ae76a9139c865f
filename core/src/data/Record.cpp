#include <PlexaroCore/Record.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/RecordSet.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>

namespace nvldata {

namespace {

// Input handlers with static records start with nobody interested until configured.
bool StartsWithoutInterest(const CRecordSet& recordSet) {
    const CHandler::PropertySet& handler = recordSet.GetParent().Properties();
    const CRecordSet::PropertySet& props = recordSet.Properties();
    return !handler.IsPropertyNull(CHandler::prop_Type) &&
           (static_cast<std::uint32_t>(handler.GetPropertyLong(CHandler::prop_Type)) &
            CHandler::c_typeOutputBit) == 0 &&
           !props.IsPropertyNull(CRecordSet::prop_DynamicRecords) &&
           !props.GetPropertyBool(CRecordSet::prop_DynamicRecords);
}

bool IsTrue(const CFieldDef::PropertySet& props, CFieldDef::PropIds id) {
    return !props.IsPropertyNull(id) && props.GetPropertyBool(id);
}

}  // namespace

CRecord::CRecord(CData& data, CRecordSet& recordSet, bool singleLayer)
    : CDataItem(data),
      TParentRef(recordSet),
      m_properties(*this, prop_Count),
      m_singleLayer(singleLayer),
      m_localData(data.RecordLocalDataRegistrar()) {
    m_properties.DefineProperty(prop_InterestedHandlers, nvlcmn::PT_Array);
    m_properties.DefineProperty(prop_CacheStatus, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_StatusId, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_Deleted, nvlcmn::PT_Bool, true);
    m_properties.DefineProperty(prop_Reserved4, nvlcmn::PT_Bool);
    m_properties.SetPropertyBool(prop_CacheStatus, false, false);
    m_properties.SetPropertyBool(prop_Reserved4, true, false);
    if (StartsWithoutInterest(recordSet))
        m_properties.SetPropertyArray(prop_InterestedHandlers, nullptr, 0, false);

    const std::uint64_t count = recordSet.GetFieldDefCount();
    const CRecordSet::PropertySet& props = recordSet.Properties();
    const bool justInTime = !props.IsPropertyNull(CRecordSet::prop_DynamicFields) &&
                            props.GetPropertyBool(CRecordSet::prop_DynamicFields);
    m_fields.resize(count);
    if (!justInTime) {
        const auto layers = static_cast<std::uint32_t>(GetLayerCount());
        for (std::uint64_t fid = 0; fid < count; ++fid)
            m_fields[fid].reset(new CField(*this, fid, layers));
    }
    ExtendUpdateTrackerDetails(recordSet.GetParent().GetUpdateTrackerCount());
}

CRecord::~CRecord() {
    m_fields.clear();
}

CDataChangeNotifier& CRecord::GetRootChangeNotifier() const {
    return const_cast<CData&>(GetData()).GetChangeNotifier();
}

std::uint64_t CRecord::GetLayerCount() const {
    if (m_singleLayer) return 1;
    const std::int32_t layers = GetParent().GetParent().GetLayerCount();
    return layers > 0 ? static_cast<std::uint64_t>(layers) : 0;
}

void CRecord::CheckFid(std::uint64_t fid) const {
    if (fid < m_fields.size()) return;
    const CRecordSet& recordSet = GetParent();
    std::string detail;
    btl::FormatString(detail,
                      "Attempt to access invalid fid %d of %d in Handler:[%s], RecordSet:[%s], "
                      "Record:[%s]",
                      static_cast<int>(fid), static_cast<int>(m_fields.size()),
                      recordSet.GetParent().GetName().c_str(), recordSet.GetName().c_str(),
                      GetName().c_str());
    throw CInvalidFieldException(detail);
}

std::uint64_t CRecord::GetCheckedFid(const CFieldDef& fieldDef) const {
    const CRecordSet& recordSet = GetParent();
    if (&fieldDef.GetParent() != &recordSet) {
        std::string detail;
        btl::FormatString(detail,
                          "FieldDef and Field RecordSets differ, requesting FieldDef:[%s] from "
                          "Handler:[%s], RecordSet:[%s], Record:[%s]",
                          fieldDef.GetName().c_str(), recordSet.GetParent().GetName().c_str(),
                          recordSet.GetName().c_str(), GetName().c_str());
        throw CInvalidFieldDefException(detail);
    }
    CheckFid(fieldDef.GetID());
    return fieldDef.GetID();
}

CField& CRecord::Allocated(std::uint64_t fid) {
    std::unique_ptr<CField>& slot = m_fields[fid];
    if (!slot) slot.reset(new CField(*this, fid, static_cast<std::uint32_t>(GetLayerCount())));
    return *slot;
}

CField& CRecord::GetField(std::uint64_t fid) {
    CheckFid(fid);
    return Allocated(fid);
}

CField& CRecord::GetField(const CFieldDef& fieldDef) {
    return Allocated(GetCheckedFid(fieldDef));
}

CField& CRecord::GetField(const std::string& name) {
    return GetField(GetParent().FieldDefs().GetByName(name));
}

CField& CRecord::GetField(const char* name) {
    return GetField(std::string(name));
}

const CField& CRecord::FindField(std::uint64_t fid) const {
    if (fid < m_fields.size() && m_fields[fid]) return *m_fields[fid];
    const CRecordSet& recordSet = GetParent();
    const CRecord& nullRecord = recordSet.GetNullRecord_();
    if (this == &nullRecord) {
        std::string detail;
        btl::FormatString(detail,
                          "Logic error accessing field for read - null record has null field "
                          "(fid %d of %d in Handler:[%s], RecordSet[%s])",
                          static_cast<int>(fid), static_cast<int>(m_fields.size()),
                          recordSet.GetParent().GetName().c_str(), recordSet.GetName().c_str());
        btl::LogErr("LOGIC ERROR in CRecord::FindField(): %s", detail.c_str());
        throw CInvalidFieldException(detail);
    }
    nullRecord.CheckFid(fid);
    return nullRecord.FindField(fid);
}

const CField& CRecord::GetField(std::uint64_t fid) const {
    CheckFid(fid);
    return FindField(fid);
}

const CField& CRecord::GetField(const CFieldDef& fieldDef) const {
    return FindField(GetCheckedFid(fieldDef));
}

const CField& CRecord::GetField(const std::string& name) const {
    return GetField(GetParent().FieldDefs().GetByName(name));
}

const CField& CRecord::GetField(const char* name) const {
    return GetField(std::string(name));
}

bool CRecord::PassesFilter(const CFieldDef& fieldDef, EFieldFilter filter) const {
    const CFieldDef::PropertySet& props = fieldDef.Properties();
    switch (filter) {
        case filter_NotCalculated:
            return !props.IsPropertyNull(CFieldDef::prop_Calculated) &&
                   !props.GetPropertyBool(CFieldDef::prop_Calculated);
        case filter_Contributed:
            return IsTrue(props, CFieldDef::prop_Contributed);
        default:
            return true;
    }
}

CField* CRecord::GetFieldPtr(const std::string& name, EFieldFilter filter) {
    const CFieldDef* fieldDef = GetParent().FieldDefs().FindByName(name);
    if (fieldDef == nullptr || !PassesFilter(*fieldDef, filter)) return nullptr;
    return &GetField(*fieldDef);
}

CField* CRecord::GetFieldPtr(const char* name, EFieldFilter filter) {
    return GetFieldPtr(std::string(name), filter);
}

const CField* CRecord::GetFieldPtr(const std::string& name, EFieldFilter filter) const {
    const CFieldDef* fieldDef = GetParent().FieldDefs().FindByName(name);
    if (fieldDef == nullptr || !PassesFilter(*fieldDef, filter)) return nullptr;
    return &GetField(*fieldDef);
}

const CField* CRecord::GetFieldPtr(const char* name, EFieldFilter filter) const {
    return GetFieldPtr(std::string(name), filter);
}

void CRecord::NotifFidOp_(std::uint64_t fid, EFidOp op) {
    const bool inserted = op != fidop_Remove;
    if (!inserted) {
        CheckFid(fid);
        m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(fid));
    } else {
        if (fid != m_fields.size()) CheckFid(fid);
        std::unique_ptr<CField> field;
        if (op == fidop_InsertAllocated)
            field.reset(new CField(*this, fid, static_cast<std::uint32_t>(GetLayerCount())));
        m_fields.insert(m_fields.begin() + static_cast<std::ptrdiff_t>(fid), std::move(field));
    }
    for (utils::CUpdateTrackerRecordDetails& details : m_trackerDetails)
        details.NotifFidOp_(fid, inserted, m_fields.size());
    for (std::uint64_t i = inserted ? fid + 1 : fid; i < m_fields.size(); ++i)
        if (m_fields[i]) m_fields[i]->UpdateFID_(i);
}

void CRecord::Clear(std::uint64_t layer) {
    const CValue null;
    for (std::uint64_t fid = 0; fid < m_fields.size(); ++fid) Allocated(fid).SetValue(layer, null);
}

void CRecord::UnpopulateLayer(std::uint64_t fid, std::uint64_t layer) {
    try {
        CField& field = *m_fields[fid];
        if (field.GetValue(layer).GetType() == CValue::type_Unpopulated) return;
        CValue unpopulated;
        unpopulated.SetUnpopulated();
        field.SetValue(layer, unpopulated);
    } catch (const CInvalidLayerException& e) {
        btl::LogWarn("Unable to handle reset for record [%s], FID [%d], layer [%d], [%s]",
                     GetName().c_str(), static_cast<int>(fid), static_cast<int>(layer), e.what());
    }
}

void CRecord::UnpopulatePopulatedValues(std::uint64_t layer) {
    for (std::uint64_t fid = 0; fid < m_fields.size(); ++fid) {
        Allocated(fid);
        UnpopulateLayer(fid, layer);
    }
}

void CRecord::RemoveField(std::uint64_t fid, std::uint64_t layer) {
    if (fid < m_fields.size() && m_fields[fid]) UnpopulateLayer(fid, layer);
}

void CRecord::RemoveAllFields(std::uint64_t layer) {
    for (std::uint64_t fid = 0; fid < m_fields.size(); ++fid) RemoveField(fid, layer);
}

void CRecord::CopyLayer(const CRecord& source, std::uint64_t layer) {
    if (&source.GetParent() != &GetParent() || source.GetFieldCount() != GetFieldCount() ||
        GetFieldCount() == 0)
        return;
    for (std::uint64_t fid = 0; fid < m_fields.size(); ++fid)
        Allocated(fid).SetValue(layer, source.GetField(fid).GetValue(layer));
}

const std::set<std::int32_t>& CRecord::GetIntHands() const {
    if (!m_intHandsComputed) {
        m_intHands.clear();
        if (!m_properties.IsPropertyNull(prop_InterestedHandlers)) {
            std::uint64_t count = 0;
            const std::int32_t* ids = m_properties.GetPropertyArray(prop_InterestedHandlers, count);
            m_intHands.insert(ids, ids + count);
        }
        m_intHandsComputed = true;
    }
    return m_intHands;
}

bool CRecord::IsInterestedHandler(std::int32_t handlerId) const {
    if (m_properties.IsPropertyNull(prop_InterestedHandlers)) return true;
    return GetIntHands().count(handlerId) != 0;
}

void CRecord::AddJITFieldStats(std::uint64_t& allocated, std::uint64_t& slots) const {
    slots += m_fields.size();
    for (const std::unique_ptr<CField>& field : m_fields)
        if (field) ++allocated;
}

void CRecord::PropertyChanged(std::uint32_t id) {
    if (id == prop_InterestedHandlers) m_intHandsComputed = false;
    if (!GetName().empty()) GetRootChangeNotifier().OnEdit(*this, id);
}

const utils::CUpdateTrackerRecordDetails* CRecord::GetUpdateTrackerDetails(
    std::uint64_t index) const {
    return index < m_trackerDetails.size() ? &m_trackerDetails[index] : nullptr;
}

utils::CUpdateTrackerRecordDetails* CRecord::GetUpdateTrackerDetails(std::uint64_t index,
                                                                     bool create) {
    if (create && index >= m_trackerDetails.size())
        ExtendUpdateTrackerDetails(GetParent().GetParent().GetUpdateTrackerCount());
    return index < m_trackerDetails.size() ? &m_trackerDetails[index] : nullptr;
}

void CRecord::ExtendUpdateTrackerDetails(std::uint64_t count) {
    if (m_trackerDetails.size() >= count) return;
    m_trackerDetails.reserve(count);
    while (m_trackerDetails.size() < count) m_trackerDetails.emplace_back(this);
}

}  // namespace nvldata
