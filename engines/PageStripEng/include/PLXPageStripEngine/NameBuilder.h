#pragma once

// Record and field naming: CNameBuilder turns a naming into the names of one data cell (every
// concatenation of one value of each element, first element varying slowest);
// CNamingCellStripper holds one naming cell's text on one page; CNamingCellCoverage ties a
// naming cell to the regions whose names use it.

#include <cstdint>
#include <vector>

#include "PLXPageStripEngine/PageStripDef.h"
#include "PLXPageStripEngine/RegionStripper.h"

class CPageStripData;
class CPageDelta;
class CPageImage;

class CNameBuilder {
public:
    // Builds all names at once; the label vectors are borrowed for the call.
    CNameBuilder(CPageStripData* data, const CNaming* naming, const CTextVec* rowLabels,
                 const CTextVec* colLabels);
    uint64_t GetCount() const { return m_names.size(); }
    const qz::QZString& GetName(uint64_t index) const { return PSAt(m_names, index); }
    CTextVec& GetNames() { return m_names; }

private:
    const CTextVec& GetElementVec(uint64_t index) const;
    void BuildNamesIt(const qz::QZString& prefix, uint64_t index);

    CPageStripData* m_data;
    const CNaming* m_naming;
    const CTextVec* m_rowLabels;
    const CTextVec* m_colLabels;
    CTextVec m_names;
};

class CNamingCellStripper : public CStripper {
public:
    explicit CNamingCellStripper(const CNamingCell* cell) : m_cell(cell) {}
    // A search key for the stripper of the naming cell with that descriptor ID.
    explicit CNamingCellStripper(int id) : m_cell(nullptr), m_keyID(id) {}
    // Re-reads the cell's lines from the image.
    void Read(const CPageImage* image);
    const CTextVec& GetContent() const { return m_content; }
    const CNamingCell* GetNamingCell() const { return m_cell; }
    // The naming cell's descriptor ID (the key ID of a search key); equality and order follow it.
    int64_t hash() const { return m_cell != nullptr ? m_cell->GetID() : m_keyID; }
    bool operator==(const CNamingCellStripper& o) const { return hash() == o.hash(); }
    bool operator<(const CNamingCellStripper& o) const { return hash() < o.hash(); }

private:
    const CNamingCell* m_cell;
    int32_t m_keyID = -1;
    CTextVec m_content;
};

class CNamingCellCoverage {
public:
    explicit CNamingCellCoverage(const CNamingCell* cell) : m_cell(cell) {}
    void AddRegion(const CRegionStripper* region) { m_regions.push_back(region); }
    uint64_t GetRegionCount() const { return m_regions.size(); }
    int IsHit(const CPageDelta& delta) const;
    // Re-reads the cell on the page, drops the page's name caches of its regions and marks
    // those regions wholly dirty.
    void UpdateAndSetRangeDirty(CPageStripData* data, CPageDelta& delta) const;

private:
    const CNamingCell* m_cell;
    std::vector<const CRegionStripper*> m_regions;
};
