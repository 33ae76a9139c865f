#include <PlexaroCore/FieldDef.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/RecordSet.h>

#include <Brantel/BTLLogging.h>

namespace nvldata {

namespace {

// Input handlers with static fields start with nobody interested until configured.
bool StartsWithoutInterest(const CRecordSet& recordSet) {
    const CHandler::PropertySet& handler = recordSet.GetParent().Properties();
    const CRecordSet::PropertySet& props = recordSet.Properties();
    return !handler.IsPropertyNull(CHandler::prop_Type) &&
           (static_cast<std::uint32_t>(handler.GetPropertyLong(CHandler::prop_Type)) &
            CHandler::c_typeOutputBit) == 0 &&
           !props.IsPropertyNull(CRecordSet::prop_DynamicFields) &&
           !props.GetPropertyBool(CRecordSet::prop_DynamicFields);
}

}  // namespace

CFieldDef::CFieldDef(CData& data, CRecordSet& recordSet)
    : CDataItem(data),
      TParentRef(recordSet),
      m_properties(*this, prop_Count),
      m_localData(data.FieldDefLocalDataRegistrar()) {
    m_properties.DefineProperty(prop_Length, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_PadToLength, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_MasterId, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_InterestedHandlers, nvlcmn::PT_Array);
    m_properties.DefineProperty(prop_Row, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_Contributed, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_Calculated, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_OutputFormatting, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_Utf8StorageSize, nvlcmn::PT_Long);
    m_properties.SetPropertyBool(prop_PadToLength, false, false);
    m_properties.SetPropertyLong(prop_MasterId, -1, false);
    if (StartsWithoutInterest(recordSet))
        m_properties.SetPropertyArray(prop_InterestedHandlers, nullptr, 0, false);
    recordSet.AllocFieldDefID_(*this);
}

CFieldDef::~CFieldDef() {
    if (IsValidID()) GetParent().DeallocFieldDefID_(*this);
}

void CFieldDef::PropertyChanged(std::uint32_t id) {
    if (id == prop_InterestedHandlers) {
        m_intHandsComputed = false;
        GetParent().InvalidateIntHandsFromFieldDefs_();
    } else if (id == prop_MasterId && !GetData().IsMaster()) {
        const std::int32_t masterId = m_properties.IsPropertyNull(prop_MasterId)
                                          ? -1
                                          : m_properties.GetPropertyLong(prop_MasterId);
        if (static_cast<std::int64_t>(masterId) != static_cast<std::int64_t>(m_fid)) {
            const CRecordSet& recordSet = GetParent();
            btl::LogErr(
                "LOGIC ERROR: Handler [%s], Record Set [%s], Field [%s] with FID [%d] has "
                "Master ID of [%d]. Please contact technical support immediately.",
                recordSet.GetParent().GetName().c_str(), recordSet.GetName().c_str(),
                GetName().c_str(), static_cast<int>(m_fid), masterId);
        }
    }
    GetData().GetChangeNotifier().OnEdit(*this, id);
}

const std::set<std::int32_t>& CFieldDef::GetIntHands() const {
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

bool CFieldDef::IsInterestedHandler(std::int32_t handlerId) const {
    if (m_properties.IsPropertyNull(prop_InterestedHandlers)) return true;
    return GetIntHands().count(handlerId) != 0;
}

bool CFieldDef::IsInterestedHandlerCheckingRS(std::int32_t handlerId) const {
    if (m_properties.IsPropertyNull(prop_InterestedHandlers))
        return GetParent().IsInterestedHandler(handlerId);
    return GetIntHands().count(handlerId) != 0;
}

}  // namespace nvldata
