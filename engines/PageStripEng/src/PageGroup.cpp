// Page groups, the state of a group on a page, and the groups that strip one page.

#include <Brantel/BTLLogging.h>

#include "PLXPageStripEngine/PageStripEng.h"

CPageStripData::CPageStripData(CPageGroup* group, CPageImage* image)
    : m_group(group), m_image(image), m_nameCaches(group->GetRegionStrippers().size()) {
    for (const auto& cell : group->GetPSD()->GetNamingCells()) {
        auto s = std::make_unique<CNamingCellStripper>(cell.get());
        s->Read(image);
        m_namingCells.push_back(std::move(s));
    }
}

CPageStripData::~CPageStripData() = default;

CNamingCellStripper* CPageStripData::FindNamingCellStripper(int id) const {
    for (const auto& s : m_namingCells)
        if (s->GetNamingCell()->GetID() == id) return s.get();
    return nullptr;
}

bool CPageStripDataList::Append(CPageImage* image, CPageGroup* group) {
    const uint64_t rows = static_cast<uint64_t>(group->GetRows());
    const uint64_t cols = static_cast<uint64_t>(group->GetCols());
    if (m_data.empty() && !m_delta) {
        m_rows = rows;
        m_cols = cols;
        m_delta = std::make_unique<CPageDelta>(group->GetRows(), group->GetCols());
    } else if (rows != m_rows || cols != m_cols) {
        btl::LogErr(
            "Page stripping error: page group [%s] of %d rows by %d columns cannot "
            "strip a page of %d rows by %d columns",
            group->GetName(), group->GetRows(), group->GetCols(), static_cast<int>(m_rows),
            static_cast<int>(m_cols));
        return false;
    }
    m_data.push_back(std::make_unique<CPageStripData>(group, image));
    return true;
}

bool CPageStripDataList::RemoveGroup(CPageGroup* group) {
    std::erase_if(m_data, [group](const auto& d) { return d->GetPageGroup() == group; });
    return m_data.empty();
}

CPageGroup::CPageGroup(const qz::QZString& name, CPageStripDef* definition, int ownsDefinition)
    : m_name(name), m_def(definition), m_ownsDef(ownsDefinition) {
    CPSDError err;
    if (!m_def->Prepare(err))
        btl::LogErr("Unable to prepare PageStripDef for use: %s", err.GetText().data());
    BuildStrippers();
    BuildNamingCellCoverage();
}

CPageGroup::~CPageGroup() {
    m_coverages.clear();
    m_strippers.clear();
    if (m_ownsDef) delete m_def;
}

void CPageGroup::AddPage(const char* page) {
    m_pages.emplace_back(page);
    m_namesPending = 1;
}

void CPageGroup::BuildStrippers() {
    for (const auto& region : m_def->GetExtractRegions())
        m_strippers.push_back(
            std::make_unique<CRegionStripper>(this, region.get(), m_strippers.size()));
}

void CPageGroup::BuildNamingCellCoverage() {
    for (const auto& cell : m_def->GetNamingCells()) {
        auto cov = std::make_unique<CNamingCellCoverage>(cell.get());
        for (const auto& s : m_strippers)
            if (s->GetRegion()->GetFieldNaming()->UsesNamingCell(cell.get()) ||
                s->GetRegion()->GetRecordNaming()->UsesNamingCell(cell.get()))
                cov->AddRegion(s.get());
        if (cov->GetRegionCount() > 0) m_coverages.push_back(std::move(cov));
    }
}

void CPageGroup::OnUpdate(CPageStripData* data, CPageDelta* delta, IPageStripSink* sink) {
    int labelsChanged = 0;
    for (const auto& s : m_strippers)
        if (s->IsInterested(*delta) && s->ProcessLabelChanges(data, *delta)) labelsChanged = 1;
    const int namingChanged = ProcessNamingCellChanges(data, delta);
    if (namingChanged || labelsChanged || m_namesPending) {
        SyncNames(data, sink);
        m_namesPending = 0;
    }
    for (const auto& s : m_strippers)
        if (s->IsInterested(*delta)) s->ProcessData(data, *delta, sink);
}

int CPageGroup::ProcessNamingCellChanges(CPageStripData* data, CPageDelta* delta) {
    int hit = 0;
    for (const auto& cov : m_coverages)
        if (cov->IsHit(*delta)) {
            cov->UpdateAndSetRangeDirty(data, *delta);
            hit = 1;
        }
    return hit;
}

void CPageGroup::SyncNames(CPageStripData* data, IPageStripSink* sink) {
    CTextSet fresh;
    for (const auto& s : m_strippers) s->GetRecordNames(data, fresh);
    CTextSet& old = data->GetRecordNames();
    for (const auto& name : old)
        if (!fresh.count(name) && DecRef(name) == 0) sink->OnPSDrop(GetName(), name.data());
    for (const auto& name : fresh)
        if (!old.count(name) && IncRef(name) == 1) sink->OnPSAdd(GetName(), name.data());
    old = std::move(fresh);
}

int CPageGroup::IncRef(const qz::QZString& name) {
    return ++m_counts[name];
}

int CPageGroup::DecRef(const qz::QZString& name) {
    auto it = m_counts.find(name);
    if (it == m_counts.end()) return 0;
    if (--it->second > 0) return it->second;
    m_counts.erase(it);
    return 0;
}

void CPageGroup::GetFieldNames(CPageStripData* data, CTextVec& out) {
    CTextSet names;
    for (const auto& s : m_strippers) s->GetFieldNames(data, names);
    out.insert(out.end(), names.begin(), names.end());
}
