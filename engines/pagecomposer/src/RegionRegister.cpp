#include "RegionRegister.h"

#include <algorithm>
#include <functional>

namespace nvl::pagebuilder {

namespace {

CNullRegionRegister& NullRecordRegister() {
    static CNullRegionRegister null;
    return null;
}

CNullRegionRegister& NullFieldDefRegister() {
    static CNullRegionRegister null;
    return null;
}

CRegionRegister& Lookup(nvlcmn::CLocalData& data, std::int64_t key, CRegionRegister& none) {
    if (key < 0) return none;
    auto* reg = dynamic_cast<CRegionRegister*>(data.Get(static_cast<std::uint64_t>(key)));
    return reg != nullptr ? *reg : none;
}

void Store(nvlcmn::CLocalData& data, std::int64_t key, CRegionRegister* reg) {
    if (key < 0) {
        delete reg;
        return;
    }
    data.Set(static_cast<std::uint64_t>(key), reg);
}

}  // namespace

void CRegionRegister::Add(IRegion* region) {
    auto at = std::upper_bound(m_regions.begin(), m_regions.end(), region, std::less<IRegion*>());
    m_regions.insert(at, region);
}

void CRegionRegister::Remove(IRegion* region) {
    m_regions.erase(std::remove(m_regions.begin(), m_regions.end(), region), m_regions.end());
}

CRegionRegister& GetRecordRegister(const nvldata::CRecord& record) {
    return Lookup(record.LocalData(), CLocalDataSetup::Get().recordKey, NullRecordRegister());
}

void SetRecordRegister(const nvldata::CRecord& record, CRegionRegister* reg) {
    Store(record.LocalData(), CLocalDataSetup::Get().recordKey, reg);
}

CRegionRegister& GetFieldDefRegister(const nvldata::CFieldDef& fieldDef) {
    return Lookup(fieldDef.LocalData(), CLocalDataSetup::Get().fieldDefKey, NullFieldDefRegister());
}

void SetFieldDefRegister(const nvldata::CFieldDef& fieldDef, CRegionRegister* reg) {
    Store(fieldDef.LocalData(), CLocalDataSetup::Get().fieldDefKey, reg);
}

bool IsNullRegister(const CRegionRegister& reg) {
    return &reg == &NullRecordRegister() || &reg == &NullFieldDefRegister();
}

void RegisterOnRecord(const nvldata::CRecord& record, IRegion* region) {
    CRegionRegister* reg = &GetRecordRegister(record);
    if (IsNullRegister(*reg)) {
        if (CLocalDataSetup::Get().recordKey < 0) return;
        reg = new CRegionRegister;
        SetRecordRegister(record, reg);
    }
    reg->Add(region);
}

void RegisterOnFieldDef(const nvldata::CFieldDef& fieldDef, IRegion* region) {
    CRegionRegister* reg = &GetFieldDefRegister(fieldDef);
    if (IsNullRegister(*reg)) {
        if (CLocalDataSetup::Get().fieldDefKey < 0) return;
        reg = new CRegionRegister;
        SetFieldDefRegister(fieldDef, reg);
    }
    reg->Add(region);
}

void IntersectRegisters(const CRegionRegister& a, const CRegionRegister& b, RegionList& out) {
    std::set_intersection(a.Regions().begin(), a.Regions().end(), b.Regions().begin(),
                          b.Regions().end(), std::back_inserter(out), std::less<IRegion*>());
}

void FindFieldRegions(const nvldata::CRecord& record, const nvldata::CFieldDef& fieldDef,
                      RegionList& out) {
    IntersectRegisters(GetRecordRegister(record), GetFieldDefRegister(fieldDef), out);
}

}  // namespace nvl::pagebuilder
