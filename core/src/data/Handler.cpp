#include <PlexaroCore/Handler.h>

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <Brantel/BTLStringUtils.h>

#include <climits>

namespace nvldata {

namespace {
constexpr char kLayerNameSeparator = '\r';
}  // namespace

CHandler::CHandler(CData& data, CData& parent)
    : CDataItem(data),
      TParentRef(parent),
      m_recordSets(data, *this),
      m_properties(*this, prop_Count),
      m_notifier(false),
      m_localData(data.HandlerLocalDataRegistrar()) {
    m_properties.DefineProperty(prop_Partition, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_Type, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_Class, nvlcmn::PT_String);
    m_properties.DefineProperty(prop_LayerCount, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_Comment, nvlcmn::PT_String);
    m_properties.DefineProperty(prop_CacheStatus, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_HandlerId, nvlcmn::PT_Long);
    m_properties.DefineProperty(prop_LayerNames, nvlcmn::PT_String);
    m_properties.DefineProperty(prop_OutputGateOpen, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_DelayedPageImages, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_VPI, nvlcmn::PT_Bool);
    m_properties.DefineProperty(prop_FullTick, nvlcmn::PT_Bool);
    m_properties.SetPropertyLong(prop_Type, 0, false);
    m_properties.SetPropertyLong(prop_LayerCount, 0, false);
    m_properties.SetPropertyBool(prop_CacheStatus, false, false);
}

CHandler::~CHandler() {
    // The record sets are deleted last (with the container); their IDs are released here so
    // that they do not release them one by one.
    for (auto& [id, recordSet] : m_recordSetIds)
        recordSet->Properties().SetPropertyNull(CRecordSet::prop_RecordSetId, false);
    m_recordSetIds.clear();
}

std::uint64_t CHandler::AllocateLayer(const std::string& name) {
    const std::int32_t n = m_layerCount;
    if (n + 1 > c_cMaxLayerCount) throw CDataMaxLayerCountExceededException(name);
    m_layerNames.resize(static_cast<std::size_t>(n) + 1);
    m_layerNames[static_cast<std::size_t>(n)] = name;
    try {
        m_properties.SetPropertyLong(prop_LayerCount, n + 1, true);
    } catch (const CDataLayerCountMisuseException&) {
        m_layerNames.resize(static_cast<std::size_t>(n));
        throw;
    }
    std::string joined;
    for (std::size_t i = 0; i < m_layerNames.size(); ++i) {
        if (i != 0) joined += kLayerNameSeparator;
        joined += m_layerNames[i];
    }
    m_properties.SetPropertyString(prop_LayerNames, joined, true);
    return static_cast<std::uint64_t>(n);
}

void CHandler::PropertyChanged(std::uint32_t id) {
    if (id == prop_LayerCount) {
        if (m_recordSets.GetCount() != 0) {
            m_properties.SetPropertyLong(prop_LayerCount, m_layerCount, false);
            throw CDataLayerCountMisuseException();
        }
        m_layerCount = m_properties.IsPropertyNull(prop_LayerCount)
                           ? 0
                           : m_properties.GetPropertyLong(prop_LayerCount);
    } else if (id == prop_LayerNames && !m_properties.IsPropertyNull(prop_LayerCount) &&
               !m_properties.IsPropertyNull(prop_LayerNames) &&
               static_cast<std::int64_t>(m_layerNames.size()) <
                   m_properties.GetPropertyLong(prop_LayerCount)) {
        // A replica learns the names: one per carriage-return-separated piece, the rest after
        // the last separator (possibly empty) being the last name.
        const std::string& joined = m_properties.GetPropertyString(prop_LayerNames);
        m_layerNames.clear();
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = joined.find(kLayerNameSeparator, start);
            if (end == std::string::npos) {
                m_layerNames.push_back(joined.substr(start));
                break;
            }
            m_layerNames.push_back(joined.substr(start, end - start));
            start = end + 1;
        }
    }
    GetData().GetChangeNotifier().OnEdit(*this, id);
}

CRecordSet& CHandler::GetRecordSet(std::int32_t id) {
    const auto it = m_recordSetIds.find(id);
    if (it == m_recordSetIds.end()) {
        std::string detail;
        btl::FormatString(detail, "Handler [%s], ID [%d]", GetName().c_str(), id);
        throw CDataModelUnknownRecordSetIDException(detail);
    }
    return *it->second;
}

const CRecordSet& CHandler::GetRecordSet(std::int32_t id) const {
    return const_cast<CHandler*>(this)->GetRecordSet(id);
}

namespace {

template <class Tracker>
std::uint64_t RegisterIn(std::vector<Tracker*>& slots, Tracker* tracker) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == nullptr) {
            slots[i] = tracker;
            return i;
        }
    }
    slots.push_back(tracker);
    return slots.size() - 1;
}

template <class Tracker>
void DeregisterFrom(std::vector<Tracker*>& slots, std::uint64_t index, Tracker* tracker) {
    if (index < slots.size() && slots[index] == tracker) slots[index] = nullptr;
}

}  // namespace

std::uint64_t CHandler::RegisterUpdateTracker_(utils::CUpdateTracker* tracker) {
    return RegisterIn(m_updateTrackers, tracker);
}

std::uint64_t CHandler::RegisterFullTickUpdateTracker_(utils::CFullTickUpdateTracker* tracker) {
    return RegisterIn(m_fullTickUpdateTrackers, tracker);
}

void CHandler::DeregisterUpdateTracker_(std::uint64_t index, utils::CUpdateTracker* tracker) {
    DeregisterFrom(m_updateTrackers, index, tracker);
}

void CHandler::DeregisterFullTickUpdateTracker_(std::uint64_t index,
                                                utils::CFullTickUpdateTracker* tracker) {
    DeregisterFrom(m_fullTickUpdateTrackers, index, tracker);
}

void CHandler::AllocRecSetID_(CRecordSet& recordSet) {
    std::int32_t id = m_lastRecordSetId;
    do {
        id = id == INT32_MAX ? INT32_MIN : id + 1;
    } while (id == CRecordSet::c_rsidNull || m_recordSetIds.count(id) != 0);
    m_lastRecordSetId = id;
    recordSet.Properties().SetPropertyLong(CRecordSet::prop_RecordSetId, id, false);
    m_recordSetIds[id] = &recordSet;
}

void CHandler::DeallocRecSetID_(CRecordSet& recordSet) {
    const std::int32_t id = recordSet.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId);
    const auto it = m_recordSetIds.find(id);
    if (it != m_recordSetIds.end() && it->second == &recordSet) m_recordSetIds.erase(it);
    recordSet.Properties().SetPropertyNull(CRecordSet::prop_RecordSetId, false);
}

void CHandler::StoreRecSetID_(CRecordSet& recordSet) {
    // A record set whose ID changes leaves no entry under its former ID behind, so that the
    // map never holds a record set that has gone.
    for (auto it = m_recordSetIds.begin(); it != m_recordSetIds.end();) {
        if (it->second == &recordSet) {
            it = m_recordSetIds.erase(it);
        } else {
            ++it;
        }
    }
    if (recordSet.Properties().IsPropertyNull(CRecordSet::prop_RecordSetId)) return;
    m_recordSetIds[recordSet.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId)] =
        &recordSet;
}

}  // namespace nvldata
