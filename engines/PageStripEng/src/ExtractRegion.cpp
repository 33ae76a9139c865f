// Extract regions: descriptor editing, placement and the label structure check.

#include "PLXPageStripEngine/PageStripDef.h"

CExtractRegion::CExtractRegion(int x, int y, int width, int height)
    : m_x(x),
      m_y(y),
      m_width(width),
      m_height(height),
      m_recordNaming(std::make_unique<CNaming>()),
      m_fieldNaming(std::make_unique<CNaming>()) {
    m_recordNaming->AddElement(CNamingElement::eRowLabel);
    m_fieldNaming->AddElement(CNamingElement::eColLabel);
}

void CExtractRegion::SetExSpecRows() {
    if (m_exSpec == 0) return;
    m_exSpec = 0;
    for (auto& r : m_rows) r->HasExtract(1);
    for (auto& c : m_cols) c->HasExtract(0);
}

void CExtractRegion::SetExSpecCols() {
    if (m_exSpec == 1) return;
    m_exSpec = 1;
    for (auto& r : m_rows) r->HasExtract(0);
    for (auto& c : m_cols) c->HasExtract(1);
}

CRowDesc* CExtractRegion::AddRow(int id, int y) {
    for (auto& r : m_rows)
        if (r->GetY() == y) return nullptr;
    auto row = std::make_unique<CRowDesc>(id, y);
    row->HasLabel(1);
    if (IsExSpecRows()) row->HasExtract(1);
    m_rows.push_back(std::move(row));
    return m_rows.back().get();
}

CColDesc* CExtractRegion::AddCol(int id, int x, int width) {
    for (auto& c : m_cols)
        if (SpansOverlap(x, width, c->GetX(), c->GetWidth())) return nullptr;
    auto col = std::make_unique<CColDesc>(id, x, width);
    col->HasLabel(1);
    if (IsExSpecCols()) col->HasExtract(1);
    m_cols.push_back(std::move(col));
    return m_cols.back().get();
}

int CExtractRegion::SetRowPosition(CRowDesc* row, int y) {
    if (y < 0 || int64_t{y} + 1 > m_height) return 0;
    for (auto& r : m_rows)
        if (r.get() != row && r->GetY() == y) return 0;
    row->SetPosition(y);
    return 1;
}

int CExtractRegion::SetColPosition(CColDesc* col, int x, int width) {
    if (width == 0) return 0;
    for (auto& c : m_cols)
        if (c.get() != col && SpansOverlap(x, width, c->GetX(), c->GetWidth())) return 0;
    col->SetPosition(x, width);
    return 1;
}

namespace {
template <class T>
int EraseOwned(std::vector<std::unique_ptr<T>>& v, const T* p) {
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == p) {
            v.erase(it);
            return 1;
        }
    return 0;
}
}  // namespace

int CExtractRegion::DeleteRow(CRowDesc* row) {
    return EraseOwned(m_rows, row);
}
int CExtractRegion::DeleteCol(CColDesc* col) {
    return EraseOwned(m_cols, col);
}

CRowDesc* CExtractRegion::FindRowDesc(int id) const {
    for (auto& r : m_rows)
        if (r->GetID() == id) return r.get();
    return nullptr;
}

CColDesc* CExtractRegion::FindColDesc(int id) const {
    for (auto& c : m_cols)
        if (c->GetID() == id) return c.get();
    return nullptr;
}

void CExtractRegion::SetPosition(int x, int y, int width, int height) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    if (width == 0) {
        m_width = 1;
        if (x > 0) m_x = x - 1;
    }
    if (height == 0) {
        m_height = 1;
        if (y > 0) m_y = y - 1;
    }
    std::erase_if(m_rows, [this](const auto& r) { return int64_t{r->GetY()} + 1 > m_height; });
    std::erase_if(m_cols, [this](const auto& c) { return c->GetX() >= m_width; });
    for (auto& c : m_cols)
        if (int64_t{c->GetX()} + c->GetWidth() > m_width)
            c->SetPosition(c->GetX(), m_width - c->GetX());
}

int CExtractRegion::Prepare(CPSDError& err) {
    m_recordNaming->Prepare();
    m_fieldNaming->Prepare();
    int labelRow = -1, labelCol = -1;
    for (auto& r : m_rows) {
        r->Prepare();
        CLabel* label = r->GetLabel();
        if (label == nullptr) {
            if (labelRow != -1) {
                err.Set(
                    "Multiple label rows found. Only one label row is allowed in an extract "
                    "region.",
                    this, r.get());
                return 0;
            }
            labelRow = r->GetID();
            continue;
        }
        if (label->GetType() == CLabel::eStatic) continue;
        if (labelCol == -1) {
            CColDesc* found = nullptr;
            for (auto& c : m_cols) {
                if (!c->IsLabels()) continue;
                if (found != nullptr) {
                    err.Set(
                        "Multiple label columns found. Only one label column is allowed in "
                        "an extract region.",
                        this, c.get());
                    return 0;
                }
                found = c.get();
            }
            if (found == nullptr) {
                label->SetExtractID(-1);
                err.Set(
                    "No label column found. Row is configured to have its label extracted "
                    "from an intersecting column, but there are no label columns.",
                    this, r.get());
                return 0;
            }
            labelCol = found->GetID();
        }
        label->SetExtractID(labelCol);
    }
    for (auto& c : m_cols) {
        c->Prepare();
        CLabel* label = c->GetLabel();
        if (label == nullptr || label->GetType() != CLabel::eExtracted) continue;
        label->SetExtractID(labelRow);
        if (labelRow == -1) {
            err.Set(
                "No label row found. Column is configured to have its label extracted from "
                "an intersecting row, but there are no label rows.",
                this, c.get());
            return 0;
        }
    }
    return 1;
}
