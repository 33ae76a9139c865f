// The definition: page size, sample image, regions and naming cells.

#include "PLXPageStripEngine/PageStripDef.h"

#include <algorithm>

CPageStripDef::CPageStripDef(int cols, int rows)
    : m_width(std::max(cols, 1)),
      m_height(std::max(rows, 1)),
      m_image(static_cast<size_t>(m_height), qz::QZString(' ', static_cast<size_t>(m_width))) {}

CPageStripDef::~CPageStripDef() = default;

namespace {
bool Overlaps(int x, int y, int w, int h, int x2, int y2, int w2, int h2) {
    return SpansOverlap(x, w, x2, w2) && SpansOverlap(y, h, y2, h2);
}

bool InsidePage(int x, int y, int width, int height, int pageWidth, int pageHeight) {
    return width != 0 && height != 0 && x >= 0 && y >= 0 && int64_t{x} + width <= pageWidth &&
           int64_t{y} + height <= pageHeight;
}
}  // namespace

CExtractRegion* CPageStripDef::AddRegion(int x, int y, int width, int height) {
    for (auto& r : m_regions)
        if (Overlaps(x, y, width, height, r->GetX(), r->GetY(), r->GetWidth(), r->GetHeight()))
            return nullptr;
    m_regions.push_back(std::make_unique<CExtractRegion>(x, y, width, height));
    return m_regions.back().get();
}

int CPageStripDef::SetRegionPosition(CExtractRegion* region, int x, int y, int width, int height,
                                     int force) {
    if (!InsidePage(x, y, width, height, m_width, m_height)) return 0;
    if (!force)
        for (auto& r : m_regions)
            if (r.get() != region &&
                Overlaps(x, y, width, height, r->GetX(), r->GetY(), r->GetWidth(), r->GetHeight()))
                return 0;
    region->SetPosition(x, y, width, height);
    return 1;
}

int CPageStripDef::DeleteRegion(CExtractRegion* region) {
    for (auto it = m_regions.begin(); it != m_regions.end(); ++it)
        if (it->get() == region) {
            m_regions.erase(it);
            return 1;
        }
    return 0;
}

CNamingCell* CPageStripDef::AddNamingCell(int id, int x, int y, int width, int height) {
    for (auto& c : m_namingCells)
        if (Overlaps(x, y, width, height, c->GetX(), c->GetY(), c->GetWidth(), c->GetHeight()))
            return nullptr;
    auto cell = std::make_unique<CNamingCell>(id, x, y, width, height);
    cell->HasExtract(1);
    m_namingCells.push_back(std::move(cell));
    return m_namingCells.back().get();
}

int CPageStripDef::SetNamingPosition(CNamingCell* cell, int x, int y, int width, int height) {
    if (!InsidePage(x, y, width, height, m_width, m_height)) return 0;
    for (auto& c : m_namingCells)
        if (c.get() != cell &&
            Overlaps(x, y, width, height, c->GetX(), c->GetY(), c->GetWidth(), c->GetHeight()))
            return 0;
    cell->SetPosition(x, y, width, height);
    return 1;
}

int CPageStripDef::DeleteNamingCell(CNamingCell* cell) {
    for (auto& r : m_regions) {
        r->GetRecordNaming()->NamingCellDeleted(cell);
        r->GetFieldNaming()->NamingCellDeleted(cell);
    }
    for (auto it = m_namingCells.begin(); it != m_namingCells.end(); ++it)
        if (it->get() == cell) {
            m_namingCells.erase(it);
            return 1;
        }
    return 0;
}

CNamingCell* CPageStripDef::FindNamingCell(int id) const {
    for (auto& c : m_namingCells)
        if (c->GetID() == id) return c.get();
    return nullptr;
}

CNamingCell* CPageStripDef::FindNamingCell(const char* name) const {
    for (auto& c : m_namingCells)
        if (c->GetIdentifier() == name) return c.get();
    return nullptr;
}

void CPageStripDef::SetSize(int cols, int rows) {
    m_width = std::max(cols, 1);
    m_height = std::max(rows, 1);
    for (size_t i = 0; i < m_regions.size();) {
        CExtractRegion* r = m_regions[i].get();
        if (r->GetX() >= m_width || r->GetY() >= m_height) {
            m_regions.erase(m_regions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (int64_t{r->GetX()} + r->GetWidth() > m_width ||
            int64_t{r->GetY()} + r->GetHeight() > m_height)
            SetRegionPosition(r, r->GetX(), r->GetY(), std::min(m_width - r->GetX(), r->GetWidth()),
                              std::min(m_height - r->GetY(), r->GetHeight()), 0);
        ++i;
    }
    m_image.resize(static_cast<size_t>(m_height));
    for (auto& row : m_image) row.resize(static_cast<size_t>(m_width));
}

int CPageStripDef::Prepare(CPSDError& err) {
    for (auto& r : m_regions)
        if (!r->Prepare(err)) return 0;
    for (auto& c : m_namingCells) c->Prepare();
    return 1;
}
