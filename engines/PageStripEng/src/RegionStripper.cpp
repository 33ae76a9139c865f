// Region stripping: label coverages, the data pass and the names a region yields.

#include "PLXPageStripEngine/RegionStripper.h"

#include <Brantel/BTLLogging.h>

#include "PLXPageStripEngine/ExtractRules.h"
#include "PLXPageStripEngine/NameBuilder.h"
#include "PLXPageStripEngine/PageStripEng.h"

int CLabelCoverage::IsLabelHit(const CPageDelta& delta) const {
    return delta.IsRangeDirty(m_labelCol, m_labelRow, m_labelCols, m_labelRows);
}

void CLabelCoverage::ReadLabel(const CPageImage* image, qz::QZString& text) const {
    image->GetExtract(m_labelRow, m_labelCol, m_labelCols, text);
}

void CLabelCoverage::SetRangeDirty(CPageDelta& delta) const {
    delta.SetRangeDirty(m_coveredCol, m_coveredRow, m_coveredCols, m_coveredRows);
}

void CStripper::ExtractImpl(const CPageImage* image, const CExtract* extract, int row, int column,
                            int width, CTextVec& values) {
    qz::QZString text;
    image->GetExtract(row, column, width, text);
    if (extract == nullptr) {
        // A definition may leave a data cell without a rule: that cell alone yields nothing.
        btl::LogErr("Page stripping error: No extract rule to apply to [%s]", text.data());
        return;
    }
    CExtractRuleManager* rules = CExtractRuleManager::Instance();
    IExtractRule* rule = nullptr;
    try {
        rule = rules != nullptr ? rules->GetRule(extract->GetModuleName(), extract->GetRuleID())
                                : nullptr;
    } catch (const qz::QZBoundsErr&) {
        rule = nullptr;  // a rule ID outside its module: reported below as not available
    }
    if (rule == nullptr) {
        btl::LogErr(
            "Extract rule (module: %s, rule id: %d) not available. Unable to extract "
            "[%s].",
            extract->GetModuleName().data(), extract->GetRuleID(), text.data());
        return;
    }
    qz::QZString error;
    if (!rule->Extract(extract->GetParams(), text, values, error))
        btl::LogErr("Error from extract rule (%s) extracting [%s] from %s (row %d, column %d): %s",
                    rule->GetName(), text.data(), image->GetPageName(), row + 1, column + 1,
                    error.data());
    if (extract->HasMappings()) extract->Map(values);
}

int CStripper::NamingDependsOn(const CNaming* naming, CNamingElement::eSource source) {
    for (uint64_t i = 0; i < naming->GetElementCount(); ++i)
        if (naming->GetElement(i)->GetType() == source) return 1;
    return 0;
}

CRegionStripper::CRegionStripper(CPageGroup* group, CExtractRegion* region, size_t index)
    : m_group(group), m_region(region), m_index(index) {
    for (const auto& r : region->GetRowDescs()) m_rowIndex.emplace(r->GetID(), r.get());
    for (const auto& c : region->GetColDescs()) m_colIndex.emplace(c->GetID(), c.get());
    BuildLabelCoverage();
}

CRowDesc* CRegionStripper::FindRowDesc(int id) const {
    auto it = m_rowIndex.find(id);
    return it == m_rowIndex.end() ? nullptr : it->second;
}

CColDesc* CRegionStripper::FindColDesc(int id) const {
    auto it = m_colIndex.find(id);
    return it == m_colIndex.end() ? nullptr : it->second;
}

void CRegionStripper::BuildLabelCoverage() {
    const int rx = m_region->GetX(), ry = m_region->GetY();
    for (const auto& r : m_region->GetRowDescs()) {
        const CLabel* label = r->GetLabel();
        if (label == nullptr || label->GetType() != CLabel::eExtracted) continue;
        const CColDesc* c = FindColDesc(label->GetSourceID());
        if (c == nullptr) {
            btl::LogErr("Label column (ID %d) not found in extract region at (%d, %d)",
                        label->GetSourceID(), rx, ry);
            continue;
        }
        m_coverages.emplace_back(PSAdd(rx, c->GetX()), PSAdd(ry, r->GetY()), c->GetWidth(), 1, rx,
                                 PSAdd(ry, r->GetY()), m_region->GetWidth(), 1);
    }
    for (const auto& c : m_region->GetColDescs()) {
        const CLabel* label = c->GetLabel();
        if (label == nullptr || label->GetType() != CLabel::eExtracted) continue;
        const CRowDesc* r = FindRowDesc(label->GetSourceID());
        if (r == nullptr) {
            btl::LogErr("Label row (ID %d) not found in extract region at (%d, %d)",
                        label->GetSourceID(), rx, ry);
            continue;
        }
        m_coverages.emplace_back(PSAdd(rx, c->GetX()), PSAdd(ry, r->GetY()), c->GetWidth(), 1,
                                 PSAdd(rx, c->GetX()), ry, c->GetWidth(), m_region->GetHeight());
    }
}

int CRegionStripper::IsInterested(const CPageDelta& delta) const {
    return delta.IsRangeDirty(m_region->GetX(), m_region->GetY(), m_region->GetWidth(),
                              m_region->GetHeight());
}

void CRegionStripper::NamesChanged(CPageStripData* data) const {
    data->GetNameCache(m_index).valid = 0;
}

int CRegionStripper::ProcessLabelChanges(CPageStripData* data, CPageDelta& delta) const {
    CRegionNameCache& cache = data->GetNameCache(m_index);
    if (cache.labelSeen.size() != m_coverages.size()) {
        cache.labelSeen.assign(m_coverages.size(), 0);
        cache.labelTexts.assign(m_coverages.size(), qz::QZString());
    }
    int changed = 0;
    qz::QZString text;
    for (size_t i = 0; i < m_coverages.size(); ++i) {
        const CLabelCoverage& cov = m_coverages[i];
        if (!cov.IsLabelHit(delta)) continue;
        // Every cell the label names is stripped again, even when its text stayed the same.
        cov.SetRangeDirty(delta);
        cov.ReadLabel(data->GetPageImage(), text);
        if (!cache.labelSeen[i] || !(cache.labelTexts[i] == text)) {
            cache.labelTexts[i] = text;
            cache.labelSeen[i] = 1;
            changed = 1;
        }
    }
    if (changed) NamesChanged(data);
    return changed;
}

void CRegionStripper::ProcessData(CPageStripData* data, const CPageDelta& delta,
                                  IPageStripSink* sink) const {
    // Labels are read once per pass: every cell of a row shares the row's label, every cell of
    // a column the column's, and the image does not change while the pass runs.
    const int rx = m_region->GetX(), ry = m_region->GetY();
    const auto& cols = m_region->GetColDescs();
    std::vector<CTextVec> colBufs;
    std::vector<const CTextVec*> colLabels;
    for (const auto& r : m_region->GetRowDescs()) {
        if (!r->IsData()) continue;
        const int pageRow = PSAdd(ry, r->GetY());
        if (!delta.IsRowDirty(pageRow)) continue;
        CTextVec rowBuf;
        const CTextVec* rowLabels = nullptr;
        for (size_t ci = 0; ci < cols.size(); ++ci) {
            const CColDesc* c = cols[ci].get();
            if (!c->IsData() || !delta.IsRangeDirty(PSAdd(rx, c->GetX()), pageRow, c->GetWidth()))
                continue;
            if (rowLabels == nullptr) RowLabels(data, r.get(), rowBuf, rowLabels);
            if (colLabels.empty()) {
                colBufs.resize(cols.size());
                colLabels.assign(cols.size(), nullptr);
            }
            if (colLabels[ci] == nullptr) ColLabels(data, c, colBufs[ci], colLabels[ci]);
            StripCell(data, r.get(), c, *rowLabels, *colLabels[ci], sink);
        }
    }
}

void CRegionStripper::RowLabels(CPageStripData* data, const CRowDesc* row, CTextVec& out,
                                const CTextVec*& labels) const {
    const CLabel* label = row->GetLabel();
    if (label->GetType() == CLabel::eStatic) {
        labels = label->GetStaticVec();
        return;
    }
    const CColDesc* source = FindColDesc(label->GetSourceID());
    if (source != nullptr) ExtractCell(data->GetPageImage(), row, source, out);
    labels = &out;
}

void CRegionStripper::ColLabels(CPageStripData* data, const CColDesc* col, CTextVec& out,
                                const CTextVec*& labels) const {
    const CLabel* label = col->GetLabel();
    if (label->GetType() == CLabel::eStatic) {
        labels = label->GetStaticVec();
        return;
    }
    const CRowDesc* source = FindRowDesc(label->GetSourceID());
    if (source != nullptr) ExtractCell(data->GetPageImage(), source, col, out);
    labels = &out;
}

void CRegionStripper::StripCell(CPageStripData* data, const CRowDesc* row, const CColDesc* col,
                                const CTextVec& rowLabelValues, const CTextVec& colLabelValues,
                                IPageStripSink* sink) const {
    CTextVec values;
    const CTextVec* rowLabels = &rowLabelValues;
    const CTextVec* colLabels = &colLabelValues;
    CNameBuilder records(data, m_region->GetRecordNaming(), rowLabels, colLabels);
    CNameBuilder fields(data, m_region->GetFieldNaming(), rowLabels, colLabels);
    ExtractCell(data->GetPageImage(), row, col, values);
    const CTextVec& rn = records.GetNames();
    const CTextVec& fn = fields.GetNames();
    const size_t F = fn.size();
    for (size_t r = 0; r < rn.size(); ++r)
        for (size_t f = 0; f < F; ++f) {
            const size_t i = r * F + f;
            if (i < values.size() && rn[r].length() != 0 && fn[f].length() != 0)
                sink->OnPSData(m_group->GetName(), rn[r].data(), fn[f].data(), values[i].data());
        }
}

void CRegionStripper::ExtractCell(const CPageImage* image, const CRowDesc* row, const CColDesc* col,
                                  CTextVec& values) const {
    const CExtract* extract;
    if (m_region->IsExSpecRows())
        extract = row->IsData() && col->GetExtract() ? col->GetExtract() : row->GetExtract();
    else
        extract = col->IsData() && row->GetExtract() ? row->GetExtract() : col->GetExtract();
    ExtractImpl(image, extract, PSAdd(m_region->GetY(), row->GetY()),
                PSAdd(m_region->GetX(), col->GetX()), col->GetWidth(), values);
}

void CRegionStripper::CacheNames(CPageStripData* data) const {
    CRegionNameCache& cache = data->GetNameCache(m_index);
    cache.records.clear();
    cache.fields.clear();
    AddNames(data, m_region->GetRecordNaming(), cache.records, nullptr, nullptr);
    AddNames(data, m_region->GetFieldNaming(), cache.fields, nullptr, nullptr);
    cache.valid = 1;
}

void CRegionStripper::AddNames(CPageStripData* data, const CNaming* naming, CTextVec& out,
                               const CRowDesc* row, const CColDesc* col) const {
    if (row == nullptr) {
        if (NamingDependsOn(naming, CNamingElement::eRowLabel)) {
            for (const auto& r : m_region->GetRowDescs())
                if (r->IsData()) AddNames(data, naming, out, r.get(), col);
            return;
        }
        for (const auto& r : m_region->GetRowDescs())
            if (r->IsData()) {
                row = r.get();
                break;
            }
        if (row == nullptr) return;
    }
    if (col == nullptr) {
        if (NamingDependsOn(naming, CNamingElement::eColLabel)) {
            for (const auto& c : m_region->GetColDescs())
                if (c->IsData()) AddNames(data, naming, out, row, c.get());
            return;
        }
        for (const auto& c : m_region->GetColDescs())
            if (c->IsData()) {
                col = c.get();
                break;
            }
        if (col == nullptr) return;
    }
    CTextVec rowBuf, colBuf;
    const CTextVec* rowLabels = nullptr;
    const CTextVec* colLabels = nullptr;
    RowLabels(data, row, rowBuf, rowLabels);
    ColLabels(data, col, colBuf, colLabels);
    CNameBuilder names(data, naming, rowLabels, colLabels);
    for (const auto& n : names.GetNames())
        if (n.length() != 0) out.push_back(n);
}

void CRegionStripper::GetRecordNames(CPageStripData* data, CTextSet& names) const {
    CRegionNameCache& cache = data->GetNameCache(m_index);
    if (!cache.valid) CacheNames(data);
    names.insert(cache.records.begin(), cache.records.end());
}

void CRegionStripper::GetFieldNames(CPageStripData* data, CTextSet& names) const {
    CRegionNameCache& cache = data->GetNameCache(m_index);
    if (!cache.valid) CacheNames(data);
    names.insert(cache.fields.begin(), cache.fields.end());
}
