#include <PlexaroCore/RecordSet.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>

#include <Brantel/BTLStringUtils.h>

namespace nvldata {

CRecordSet::CRecordSet(CData& data, CHandler& handler)
    : CDataItem(data),
      TParentRef(handler),
      m_records(data, *this),
      m_fieldDefs(data, *this),
      m_properties(*this, prop_Count),
      m_notifier(false),
      m_localData(data.RecordSetLocalDataRegistrar()) {
    static constexpr struct {
        PropIds id;
        nvlcmn::PropType type;
        bool flag;
    } kProperties[] = {
        {prop_Partition, nvlcmn::PT_Long, false},
        {prop_RecordSetId, nvlcmn::PT_Long, false},
        {prop_DynamicRecords, nvlcmn::PT_Bool, false},
        {prop_DynamicFields, nvlcmn::PT_Bool, false},
        {prop_PageBased, nvlcmn::PT_Bool, false},
        {prop_Comment, nvlcmn::PT_String, false},
        {prop_InterestedHandlers, nvlcmn::PT_Array, false},
        {prop_MaxDynamicRecords, nvlcmn::PT_Long, false},
        {prop_CacheStatus, nvlcmn::PT_Bool, false},
        {prop_UsesPageFormatting, nvlcmn::PT_Bool, true},
        {prop_UsesPageStripping, nvlcmn::PT_Bool, true},
        {prop_UsesChainFileImport, nvlcmn::PT_Bool, true},
        {prop_UsesResidual, nvlcmn::PT_Bool, true},
        {prop_StatusId, nvlcmn::PT_Long, false},
        {prop_FrameworkRecords, nvlcmn::PT_Bool, true},
        {prop_OutputGateOpen, nvlcmn::PT_Bool, false},
        {prop_PageBuildBased, nvlcmn::PT_Bool, false},
        {prop_DynamicPage, nvlcmn::PT_Bool, false},
        {prop_RunTimeCreated, nvlcmn::PT_Bool, false},
        {prop_ServedRecordSet, nvlcmn::PT_String, false},
    };
    for (const auto& p : kProperties) m_properties.DefineProperty(p.id, p.type, p.flag);
    m_properties.SetPropertyBool(prop_DynamicFields, false, false);
    m_properties.SetPropertyBool(prop_CacheStatus, false, false);
    m_nullRecord = std::make_unique<CRecord>(data, *this, false);
    if (data.IsMaster()) handler.AllocRecSetID_(*this);
}

CRecordSet::~CRecordSet() {
    // The field definitions are deleted with their container; they must not renumber the
    // records one by one on the way.
    for (CFieldDef* fieldDef : m_fieldDefs.m_byFid) fieldDef->SetID_(CFieldDef::c_fidUnset);
    if (!m_properties.IsPropertyNull(prop_RecordSetId)) GetParent().DeallocRecSetID_(*this);
    for (CRecord* record : m_unidentified) delete record;
    m_unidentified.clear();
    m_nullRecord.reset();
    m_fieldDefs.m_byFid.clear();
}

void CRecordSet::ThrowInvalidFieldDefException(std::uint64_t fid) const {
    std::string detail;
    btl::FormatString(detail, "FID [%d] is invalid in Handler:[%s], RecordSet:[%s]",
                      static_cast<int>(fid), GetParent().GetName().c_str(), GetName().c_str());
    throw CInvalidFieldDefException(detail);
}

CFieldDef& CRecordSet::GetFieldDef(std::uint64_t fid) {
    if (fid >= m_fieldDefs.m_byFid.size() || m_fieldDefs.m_byFid[fid] == nullptr)
        ThrowInvalidFieldDefException(fid);
    return *m_fieldDefs.m_byFid[fid];
}

const CFieldDef& CRecordSet::GetFieldDef(std::uint64_t fid) const {
    return const_cast<CRecordSet*>(this)->GetFieldDef(fid);
}

void CRecordSet::EnumFieldDefsInFIDOrder(CDataEnumerator& enumerator) {
    nvlcmn::IContainerEnum<CFieldDef>& level = enumerator;
    for (CFieldDef* fieldDef : m_fieldDefs.m_byFid) level.OnEnum(*fieldDef);
}

std::uint64_t CRecordSet::AllocFieldDefID_(CFieldDef& fieldDef) {
    if (&fieldDef.GetParent() != this || fieldDef.IsValidID()) throw CFieldDefTamperException();
    std::vector<CFieldDef*>& byFid = m_fieldDefs.m_byFid;
    const std::uint64_t n = byFid.size();
    byFid.push_back(&fieldDef);
    fieldDef.SetID_(n);
    try {
        if (GetData().IsMaster())
            fieldDef.Properties().SetPropertyLong(CFieldDef::prop_MasterId,
                                                  static_cast<std::int32_t>(n), false);
        ForEachLiveRecord(
            [n](CRecord& record) { record.NotifFidOp_(n, CRecord::fidop_InsertEmpty); });
        m_nullRecord->NotifFidOp_(n, CRecord::fidop_InsertAllocated);
    } catch (...) {
        // Out of memory half way: give the slot back wherever it was added.
        ForEachLiveRecord([n](CRecord& record) {
            if (record.GetFieldCount() > n) record.NotifFidOp_(n, CRecord::fidop_Remove);
        });
        if (m_nullRecord->GetFieldCount() > n) m_nullRecord->NotifFidOp_(n, CRecord::fidop_Remove);
        byFid.pop_back();
        fieldDef.SetID_(CFieldDef::c_fidUnset);
        throw;
    }
    return n;
}

void CRecordSet::DeallocFieldDefID_(CFieldDef& fieldDef) {
    std::vector<CFieldDef*>& byFid = m_fieldDefs.m_byFid;
    const std::uint64_t f = fieldDef.GetID();
    if (&fieldDef.GetParent() != this || f >= byFid.size() || byFid[f] != &fieldDef)
        throw CFieldDefTamperException();
    const bool master = GetData().IsMaster();
    fieldDef.SetID_(CFieldDef::c_fidUnset);
    if (master) fieldDef.Properties().SetPropertyLong(CFieldDef::prop_MasterId, -1, false);
    byFid.erase(byFid.begin() + static_cast<std::ptrdiff_t>(f));
    for (std::uint64_t i = f; i < byFid.size(); ++i) {
        byFid[i]->SetID_(i);
        if (master)
            byFid[i]->Properties().SetPropertyLong(CFieldDef::prop_MasterId,
                                                   static_cast<std::int32_t>(i), true);
    }
    ForEachLiveRecord([f](CRecord& record) { record.NotifFidOp_(f, CRecord::fidop_Remove); });
    m_nullRecord->NotifFidOp_(f, CRecord::fidop_Remove);
}

void CRecordSet::PropertyChanged(std::uint32_t id) {
    if (id == prop_RecordSetId && !GetData().IsMaster()) GetParent().StoreRecSetID_(*this);
    if (id == prop_InterestedHandlers) m_intHandsComputed = false;
    GetData().GetChangeNotifier().OnEdit(*this, id);
}

const std::set<std::int32_t>& CRecordSet::GetIntHands() const {
    if (m_intHandsComputed) return m_intHands;
    m_intHands.clear();
    if (!m_properties.IsPropertyNull(prop_InterestedHandlers)) {
        std::uint64_t count = 0;
        const std::int32_t* ids = m_properties.GetPropertyArray(prop_InterestedHandlers, count);
        m_intHands.insert(ids, ids + count);
    } else {
        m_fieldDefs.ForEachItem([this](const CFieldDef& fieldDef) {
            if (fieldDef.Properties().IsPropertyNull(CFieldDef::prop_InterestedHandlers)) return;
            const std::set<std::int32_t>& ids = fieldDef.GetIntHands();
            m_intHands.insert(ids.begin(), ids.end());
        });
    }
    m_intHandsComputed = true;
    return m_intHands;
}

void CRecordSet::InvalidateIntHandsFromFieldDefs_() {
    if (m_properties.IsPropertyNull(prop_InterestedHandlers)) m_intHandsComputed = false;
}

bool CRecordSet::IsDynamicRecordAddAllowed() const {
    if (!m_properties.GetPropertyBool(prop_DynamicRecords)) return false;
    if (m_properties.IsPropertyNull(prop_MaxDynamicRecords)) return true;
    return static_cast<std::int64_t>(m_records.GetCount()) <
           m_properties.GetPropertyLong(prop_MaxDynamicRecords);
}

}  // namespace nvldata
