#pragma once

// nvldata::CFieldDef: the definition of one field of a record set. It takes the next field ID
// (FID) when it is constructed and gives it back when it is destroyed, which renumbers the
// definitions after it (RecordSet.h). Made and deleted by the record set's CFieldDefs.

#include <PlexaroCore/Container.h>
#include <PlexaroCore/DataItem.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PropertySet.h>

#include <cstdint>
#include <set>

namespace nvldata {

class CData;
class CRecordSet;

class CFieldDef : public CDataItem, public nvlcmn::TParentRef<CRecordSet> {
public:
    enum PropIds : std::uint32_t {
        prop_Length = 0,              // long: maximum display columns of a string; null: none
        prop_PadToLength = 1,         // bool: pad shorter strings with blanks to the length
        prop_MasterId = 2,            // long: the FID the master model gave this definition
        prop_InterestedHandlers = 3,  // array of handler IDs
        prop_Row = 4,                 // long: carried, not interpreted by the model
        prop_Contributed = 5,         // bool
        prop_Calculated = 6,          // bool
        prop_OutputFormatting = 7,    // bool
        prop_Utf8StorageSize = 8,     // long: carried, not interpreted by the model
        prop_Count = 9,
    };
    using PropertySet = nvlcmn::TPropertySet<CFieldDef, unsigned int>;

    static constexpr std::uint64_t c_fidUnset = static_cast<std::uint64_t>(-1);

    // Made by the record set's field definitions container; takes the next FID.
    CFieldDef(CData& data, CRecordSet& recordSet);
    // Gives the FID back when it still has one.
    ~CFieldDef() override;

    PropertySet& Properties() { return m_properties; }
    const PropertySet& Properties() const { return m_properties; }
    nvlcmn::CLocalData& LocalData() const { return m_localData; }

    std::uint64_t GetID() const { return m_fid; }
    bool IsValidID() const { return m_fid != c_fidUnset; }

    // The values of prop_InterestedHandlers (empty when null), cached.
    const std::set<std::int32_t>& GetIntHands() const;
    // True when prop_InterestedHandlers is null, else whether the handler is in it.
    bool IsInterestedHandler(std::int32_t handlerId) const;
    // As IsInterestedHandler, but a null property defers to the record set.
    bool IsInterestedHandlerCheckingRS(std::int32_t handlerId) const;

private:
    friend PropertySet;
    friend class CRecordSet;

    void PropertyChanged(std::uint32_t id);
    void SetID_(std::uint64_t fid) { m_fid = fid; }

    std::uint64_t m_fid = c_fidUnset;
    PropertySet m_properties;
    mutable std::set<std::int32_t> m_intHands;
    mutable bool m_intHandsComputed = false;
    mutable nvlcmn::CLocalData m_localData;
};

}  // namespace nvldata
