#pragma once

// nvldata::CHandler: one handler of the data model, with its record sets (by name and by
// record set ID), its data layers and its update tracker slots.
//
// Layers: every field of the handler holds one value per layer. Layers are allocated by name
// (AllocateLayer), at most 8, before the handler's first record set exists; afterwards the
// layer count cannot change (CDataLayerCountMisuseException). A replica learns the layer names
// from the edits of prop_LayerCount and prop_LayerNames.
//
// Record set IDs: a master model gives each new record set the next free ID, from 1 upwards,
// not reused until the counter wraps; a replica takes them from edits of the record set's
// prop_RecordSetId.

#include <PlexaroCore/Container.h>
#include <PlexaroCore/DataChangeNotifier.h>
#include <PlexaroCore/DataItem.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PropertySet.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nvldata {

class CData;
class CRecordSet;
class CDataEnumerator;

namespace utils {
class CUpdateTracker;
class CFullTickUpdateTracker;
}  // namespace utils

class CHandler : public CDataItem, public nvlcmn::TParentRef<CData> {
public:
    enum PropIds : std::uint32_t {
        prop_Partition = 0,       // long: copied from the configuration
        prop_Type = 1,            // long: handler type bits; 2 marks an output handler
        prop_Class = 2,           // string: the handler class name
        prop_LayerCount = 3,      // long: the number of data layers
        prop_Comment = 4,         // string
        prop_CacheStatus = 5,     // bool: kept by the output data cache
        prop_HandlerId = 6,       // long: the numeric handler ID
        prop_LayerNames = 7,      // string: layer names joined by carriage returns
        prop_OutputGateOpen = 8,  // bool: carried, not interpreted by the model
        prop_DelayedPageImages = 9,
        prop_VPI = 10,       // bool: carried, not interpreted by the model
        prop_FullTick = 11,  // bool: carried, not interpreted by the model
        prop_Count = 12,
    };
    using PropertySet = nvlcmn::TPropertySet<CHandler, unsigned int>;
    using RecordSetContainer =
        nvlcmn::TContainer<CData, CDataEnumerator, CHandler, CRecordSet, 10, true>;

    static constexpr std::int32_t c_cMaxLayerCount = 8;
    static constexpr std::uint32_t c_typeOutputBit = 2;

    // Made by the root's handler container.
    CHandler(CData& data, CData& parent);
    ~CHandler() override;

    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    RecordSetContainer& RecordSets() { return m_recordSets; }
    const RecordSetContainer& RecordSets() const { return m_recordSets; }
    CDataChangeNotifier& GetChangeNotifier() const { return m_notifier; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }

    // Adds a layer named `name` and returns its index. Throws
    // CDataMaxLayerCountExceededException (detail: the name) for a ninth layer and
    // CDataLayerCountMisuseException once the handler has record sets; nothing changes then.
    std::uint64_t AllocateLayer(const std::string& name);
    const std::vector<std::string>& GetLayerNames() const { return m_layerNames; }
    std::int32_t GetLayerCount() const { return m_layerCount; }

    // The record set with that ID; throws CDataModelUnknownRecordSetIDException.
    CRecordSet& GetRecordSet(std::int32_t id);
    const CRecordSet& GetRecordSet(std::int32_t id) const;

    // The length of the update tracker slot vector, empty slots included.
    std::uint64_t GetUpdateTrackerCount() const { return m_updateTrackers.size(); }

private:
    friend PropertySet;
    friend class CRecordSet;
    friend class utils::CUpdateTracker;
    friend class utils::CFullTickUpdateTracker;

    void PropertyChanged(std::uint32_t id);

    std::uint64_t RegisterUpdateTracker_(utils::CUpdateTracker* tracker);
    std::uint64_t RegisterFullTickUpdateTracker_(utils::CFullTickUpdateTracker* tracker);
    void DeregisterUpdateTracker_(std::uint64_t index, utils::CUpdateTracker* tracker);
    void DeregisterFullTickUpdateTracker_(std::uint64_t index,
                                          utils::CFullTickUpdateTracker* tracker);

    void AllocRecSetID_(CRecordSet& recordSet);
    void DeallocRecSetID_(CRecordSet& recordSet);
    void StoreRecSetID_(CRecordSet& recordSet);

    // Declared first: the record sets are deleted last, after their IDs were released.
    RecordSetContainer m_recordSets;
    PropertySet m_properties;
    std::int32_t m_layerCount = 0;
    mutable CDataChangeNotifier m_notifier;
    std::map<std::int32_t, CRecordSet*> m_recordSetIds;
    std::int32_t m_lastRecordSetId = 0;
    std::vector<std::string> m_layerNames;
    mutable nvlcmn::CLocalData m_localData;
    std::vector<utils::CUpdateTracker*> m_updateTrackers;
    std::vector<utils::CFullTickUpdateTracker*> m_fullTickUpdateTrackers;
};

}  // namespace nvldata
