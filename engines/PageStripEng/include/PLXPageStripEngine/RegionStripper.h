#pragma once

// Region stripping: a CRegionStripper turns the cells of one extract region of a page into
// named values. It widens an update's dirty ranges where a label cell was written (so every
// cell that label names is stripped again) and strips every dirty data cell, one OnPSData per
// (record name, field name, value). Its name caches live in the page's strip data, so each page
// keeps the names it yields. A cell without an extract or with an unknown rule fails alone,
// with an error line.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "PLXPageStripEngine/PageStripDef.h"
#include "PLXPageStripEngine/PageStripTypes.h"

class CPageGroup;
class CPageImage;
class CPageDelta;
class CPageStripData;
class IPageStripSink;

class CLabelCoverage {
public:
    CLabelCoverage() = default;
    CLabelCoverage(int labelCol, int labelRow, int labelCols, int labelRows, int coveredCol,
                   int coveredRow, int coveredCols, int coveredRows)
        : m_labelCol(labelCol),
          m_labelRow(labelRow),
          m_labelCols(labelCols),
          m_labelRows(labelRows),
          m_coveredCol(coveredCol),
          m_coveredRow(coveredRow),
          m_coveredCols(coveredCols),
          m_coveredRows(coveredRows) {}
    int IsLabelHit(const CPageDelta& delta) const;
    // The label cell's text on the image.
    void ReadLabel(const CPageImage* image, qz::QZString& text) const;
    void SetRangeDirty(CPageDelta& delta) const;

private:
    int32_t m_labelCol = 0, m_labelRow = 0, m_labelCols = 0, m_labelRows = 0;
    int32_t m_coveredCol = 0, m_coveredRow = 0, m_coveredCols = 0, m_coveredRows = 0;
};

class CStripper {
protected:
    CStripper() = default;
    // Applies extract to the run (row, column, width) of image, appending values. A missing
    // extract, an unknown module or a rule ID out of range is logged and yields nothing.
    static void ExtractImpl(const CPageImage* image, const CExtract* extract, int row, int column,
                            int width, CTextVec& values);
    static int NamingDependsOn(const CNaming* naming, CNamingElement::eSource source);
};

class CRegionStripper : public CStripper {
public:
    // index: the stripper's position in its group, which selects its name cache in each page's
    // strip data.
    CRegionStripper(CPageGroup* group, CExtractRegion* region, size_t index);

    CExtractRegion* GetRegion() const { return m_region; }
    int IsInterested(const CPageDelta& delta) const;
    // Drops the names cached for that page.
    void NamesChanged(CPageStripData* data) const;
    // Marks what each written label names, and drops the page's names when a written label
    // changed its text; nonzero when a label changed (so the page's names must be synchronised).
    int ProcessLabelChanges(CPageStripData* data, CPageDelta& delta) const;
    void ProcessData(CPageStripData* data, const CPageDelta& delta, IPageStripSink* sink) const;
    void GetRecordNames(CPageStripData* data, CTextSet& names) const;
    void GetFieldNames(CPageStripData* data, CTextSet& names) const;

private:
    void BuildLabelCoverage();
    CRowDesc* FindRowDesc(int id) const;
    CColDesc* FindColDesc(int id) const;
    void RowLabels(CPageStripData* data, const CRowDesc* row, CTextVec& out,
                   const CTextVec*& labels) const;
    void ColLabels(CPageStripData* data, const CColDesc* col, CTextVec& out,
                   const CTextVec*& labels) const;
    void StripCell(CPageStripData* data, const CRowDesc* row, const CColDesc* col,
                   const CTextVec& rowLabels, const CTextVec& colLabels,
                   IPageStripSink* sink) const;
    void ExtractCell(const CPageImage* image, const CRowDesc* row, const CColDesc* col,
                     CTextVec& values) const;
    void CacheNames(CPageStripData* data) const;
    void AddNames(CPageStripData* data, const CNaming* naming, CTextVec& out, const CRowDesc* row,
                  const CColDesc* col) const;

    CPageGroup* m_group;
    CExtractRegion* m_region;
    size_t m_index;
    std::unordered_map<int32_t, CRowDesc*> m_rowIndex;
    std::unordered_map<int32_t, CColDesc*> m_colIndex;
    std::vector<CLabelCoverage> m_coverages;
};
