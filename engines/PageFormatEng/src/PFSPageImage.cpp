#include <Brantel/BTLLogging.h>
#include <PLXPageFormatEngine/PFSPageImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "PFSCellFormatter.h"

void PFTimeStamp::UpdateTime() {
    *this = Now(btl::SystemClock());
}

PFTimeStamp PFTimeStamp::Now(const btl::IClock& clock) {
    const int64_t ms = clock.GetUtcTime_ms();
    const int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return PFTimeStamp(secs, static_cast<uint16_t>(ms - secs * 1000));
}

qz::QZString PFTimeStamp::AsString() const {
    const time_t t = static_cast<time_t>(m_secs);
    tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(m_millis));
    return qz::QZString(buf);
}

CPFSPageImage::CPFSPageImage(const qz::QZString& pageName, int rows, int cols, int maxUpdtFreq,
                             const btl::IClock* clock)
    : m_pageName(pageName),
      m_maxUpdtFreq(maxUpdtFreq),
      m_rows(std::max(rows, 0)),
      m_cols(std::max(cols, 0)),
      m_rowChanged(static_cast<size_t>(m_rows), 0),
      m_clock(clock) {
    m_text.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_cols), ' ');
}

CPFSPageImage::~CPFSPageImage() = default;

PFTimeStamp CPFSPageImage::Now() const {
    return PFTimeStamp::Now(btl::ClockOrSystem(m_clock));
}

void CPFSPageImage::ApplyUpdate(const qz::QZString& value, const CPFSFormatDef& fmt) {
    const int row = fmt.GetRow();
    const int col = fmt.GetCol();
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols || fmt.GetLength() < 0) {
        // Once per page: a misplaced cell would otherwise log at the rate of its updates.
        if (!m_refusedCellLogged) {
            m_refusedCellLogged = true;
            btl::LogErr(
                "Page [%s]: cell at row %d, column %d, length %d lies outside the %d x %d "
                "page; its values are ignored (further cells of this page that lie "
                "outside are not logged).",
                m_pageName.data(), row, col, fmt.GetLength(), m_rows, m_cols);
        }
        return;
    }
    // Rows keep the page's width: the text is cut to its cell, and a shorter text (only a
    // justification rule outside 0 to 2 gives one) leaves the rest of the cell blank.
    const size_t cell =
        std::min<size_t>(static_cast<size_t>(fmt.GetLength()), static_cast<size_t>(m_cols - col));
    pfs_detail::FormatCellValue(value.data(), value.length(), fmt, m_formatted, cell);
    const size_t n = std::min(cell, m_formatted.size());
    char* dest = m_text.data() + static_cast<size_t>(row) * static_cast<size_t>(m_cols) +
                 static_cast<size_t>(col);
    std::memcpy(dest, m_formatted.data(), n);
    std::memset(dest + n, ' ', cell - n);

    if (m_pending == 0) m_pendingStarted = Now();
    m_pending = 1;
    m_rowChanged[static_cast<size_t>(row)] = 1;
    ++m_numUpdates;
}

void CPFSPageImage::ClearPage() {
    std::fill(m_text.begin(), m_text.end(), ' ');
    std::fill(m_rowChanged.begin(), m_rowChanged.end(), 1);
}

void CPFSPageImage::SetPageUpdated() const {
    std::fill(m_rowChanged.begin(), m_rowChanged.end(), 0);
    m_pending = 0;
    m_lastPublished = Now();
}

void CPFSPageImage::FreezePage(int secs) {
    if (secs < 0 || secs > 120) return;
    m_pendingStarted = Now();
    m_pendingStarted.AddSecs(secs);
}

void CPFSPageImage::GetRow(int row, qz::QZString* text, int* changed) const {
    if (row < 0 || row >= m_rows) throw qz::QZBoundsErr("page row out of range");
    if (text != nullptr) {
        *text = qz::QZString(m_text.data() + static_cast<size_t>(row) * static_cast<size_t>(m_cols),
                             static_cast<size_t>(m_cols));
    }
    if (changed != nullptr) *changed = m_rowChanged[static_cast<size_t>(row)];
}

qz::QZString CPFSPageImage::GetRowName(int row) const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "ROW%02d", row + 2);
    return qz::QZString(buf);
}
