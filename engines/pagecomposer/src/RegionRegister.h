#pragma once

// Region registers: the lists of regions that the engine hangs on data model items (records
// and field definitions) as local data, kept sorted by region identity so that the regions of
// one field of one record are found with one merge. The keys live in CLocalDataSetup, a
// process-wide singleton made on first use; one engine per process is live at a time.
// Event-loop thread only.

#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/Record.h>

#include <Brantel/BTLSingleton.h>

#include <cstdint>
#include <vector>

namespace nvl::pagebuilder {

class IRegion;
using RegionList = std::vector<IRegion*>;

class CLocalDataSetup : public btl::BTLSingleton<CLocalDataSetup> {
public:
    CLocalDataSetup() = default;
    std::int64_t recordKey = -1;
    std::int64_t fieldDefKey = -1;
    bool registered = false;
    // Creates the singleton when missing.
    static CLocalDataSetup& Get() { return *Instance(); }
};

class CRegionRegister : public nvlcmn::ILocalData {
public:
    // Inserts after every entry not greater than `region`.
    virtual void Add(IRegion* region);
    // Removes every entry equal to `region`.
    virtual void Remove(IRegion* region);
    const RegionList& Regions() const { return m_regions; }

private:
    RegionList m_regions;
};

// Stands for no register: changes nothing, always empty.
class CNullRegionRegister : public CRegionRegister {
public:
    void Add(IRegion*) override {}
    void Remove(IRegion*) override {}
};

CRegionRegister& GetRecordRegister(const nvldata::CRecord& record);
void SetRecordRegister(const nvldata::CRecord& record, CRegionRegister* reg);
CRegionRegister& GetFieldDefRegister(const nvldata::CFieldDef& fieldDef);
void SetFieldDefRegister(const nvldata::CFieldDef& fieldDef, CRegionRegister* reg);
void RegisterOnRecord(const nvldata::CRecord& record, IRegion* region);
void RegisterOnFieldDef(const nvldata::CFieldDef& fieldDef, IRegion* region);
// True when `reg` is one of the two null registers.
bool IsNullRegister(const CRegionRegister& reg);

// The regions listed in both registers, in ascending identity order, appended to `out`.
void IntersectRegisters(const CRegionRegister& a, const CRegionRegister& b, RegionList& out);
// IntersectRegisters of the record's and the field definition's registers.
void FindFieldRegions(const nvldata::CRecord& record, const nvldata::CFieldDef& fieldDef,
                      RegionList& out);

}  // namespace nvl::pagebuilder
