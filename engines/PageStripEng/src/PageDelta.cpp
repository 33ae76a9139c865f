// Change tracking: dirty column runs per row of one update.

#include <Brantel/BTLLogging.h>

#include "PLXPageStripEngine/PageImage.h"

void CRowDelta::SetRangeDirty(int first, int length) {
    if (length == 0) return;
    if (first < 0 || length < 1 || int64_t{first} + length > m_columns) {
        btl::LogErr(
            "Page stripping error: CRowDelta::SetRangeDirty( %d, %d ) illegal for "
            "%d-column row",
            first, length, m_columns);
        return;
    }
    m_bits.SetBitRange(static_cast<uint64_t>(first), static_cast<uint64_t>(first + length - 1), 1);
    m_dirty = 1;
}

int CRowDelta::IsRangeDirty(int first, int length) const {
    if (first < 0 || length < 1 || int64_t{first} + length > m_columns) {
        btl::LogErr(
            "Page stripping error: CRowDelta::IsRangeDirty( %d, %d ) illegal for "
            "%d-column row",
            first, length, m_columns);
        return 0;
    }
    if (!m_dirty) return 0;
    return m_bits.TestBitRange(static_cast<uint64_t>(first),
                               static_cast<uint64_t>(first + length - 1));
}

void CRowDelta::Clear() {
    if (!m_dirty) return;
    m_dirty = 0;
    m_bits.ClearAll();
}

CPageDelta::CPageDelta(int rows, int columns)
    : m_rows(static_cast<size_t>(rows > 0 ? rows : 0), CRowDelta(columns)) {}

void CPageDelta::Clear() {
    for (auto& r : m_rows) r.Clear();
}

void CPageDelta::SetRangeDirty(int column, int row, int length) {
    if (row < 0 || row >= GetRows()) {
        btl::LogErr(
            "Page stripping error: CPageDelta::SetRangeDirty( %d, %d, %d ) out of range "
            "(illegal row)",
            column, row, length);
        return;
    }
    m_rows[static_cast<size_t>(row)].SetRangeDirty(column, length);
}

void CPageDelta::SetRangeDirty(int column, int row, int columns, int rows) {
    if (rows <= 0) return;
    if (row < 0 || int64_t{row} + rows > GetRows()) {
        btl::LogErr(
            "Page stripping error: CPageDelta::SetRangeDirty( %d, %d, %d, %d ) out of "
            "range (illegal row)",
            column, row, columns, rows);
        return;
    }
    for (int r = row; r < row + rows; ++r)
        m_rows[static_cast<size_t>(r)].SetRangeDirty(column, columns);
}

int CPageDelta::IsRangeDirty(int column, int row, int length) const {
    if (row < 0 || row >= GetRows()) {
        btl::LogErr(
            "Page stripping error: CPageDelta::IsRangeDirty( %d, %d, %d ) out of range "
            "(illegal row)",
            column, row, length);
        return 0;
    }
    return m_rows[static_cast<size_t>(row)].IsRangeDirty(column, length);
}

int CPageDelta::IsRangeDirty(int column, int row, int columns, int rows) const {
    if (rows <= 0) return 0;
    if (row < 0 || int64_t{row} + rows > GetRows()) {
        btl::LogErr(
            "Page stripping error: CPageDelta::IsRangeDirty( %d, %d, %d, %d ) out of "
            "range (illegal row)",
            column, row, columns, rows);
        return 0;
    }
    if (columns <= 0 || column < 0) return 0;
    for (int r = row; r < row + rows; ++r) {
        const CRowDelta& d = m_rows[static_cast<size_t>(r)];
        // The rectangle form checks no columns: a band past the row end tests what exists.
        if (d.IsRowDirty() && d.IsRangeDirtyUnchecked(column, columns)) return 1;
    }
    return 0;
}

int CPageDelta::IsRowDirty(int row) const {
    if (row < 0 || row >= GetRows()) {
        btl::LogErr(
            "Page stripping error: CPageDelta::IsRowDirty( %d ) out of range (illegal "
            "row)",
            row);
        return 0;
    }
    return m_rows[static_cast<size_t>(row)].IsRowDirty();
}
