#pragma once

// Formatted page images: the current text of one page that the page formatting engine builds,
// with a changed flag per row and the marks that decide when the page is published.
//
//   PFTimeStamp     seconds since 1970 UTC with milliseconds
//   CPFSPageImage   rows of text, each exactly the page's width
//
// Every value written into a page passes the cell formatter (stripping, numbers, dates,
// truncation, identifier marks, justification; see CPFSFormatDef) and replaces the characters
// of its cell. A page image belongs to one thread (the engine owner's) and is neither copied
// nor assigned. Applying a value allocates nothing once the page has formatted a value of that
// size before.

#include <Brantel/BTLClock.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <Strandel/QZString.h>

#include <cstdint>
#include <string>
#include <vector>

class PFTimeStamp {
public:
    PFTimeStamp() = default;
    PFTimeStamp(int64_t secs, uint16_t millis) : m_secs(secs), m_millis(millis) {}

    // The current system time with milliseconds.
    void UpdateTime();
    // The time `clock` reads, with milliseconds.
    static PFTimeStamp Now(const btl::IClock& clock);
    // Adds seconds (negative values subtract).
    void AddSecs(int secs) { m_secs += secs; }
    int64_t AsTime_t() const { return m_secs; }
    uint16_t GetMillis() const { return m_millis; }
    // The local time of day as "HH:MM:SS.mmm".
    qz::QZString AsString() const;

    bool operator>(const PFTimeStamp& other) const {
        return m_secs != other.m_secs ? m_secs > other.m_secs : m_millis > other.m_millis;
    }
    bool operator>=(const PFTimeStamp& other) const { return !(other > *this); }
    bool operator==(const PFTimeStamp& other) const {
        return m_secs == other.m_secs && m_millis == other.m_millis;
    }

private:
    int64_t m_secs = 0;
    uint16_t m_millis = 0;
    int16_t m_timezone = 0;  // filled by the time query on Windows; unused
    int16_t m_dstFlag = 0;   // likewise
};

class CPFSPageImage {
public:
    // Rows of `cols` blanks, none changed, nothing pending, both stamps zero. Negative sizes
    // count as 0. `clock` (not owned, may be null for the system clock) must outlive the page.
    CPFSPageImage(const qz::QZString& pageName, int rows, int cols, int maxUpdtFreq,
                  const btl::IClock* clock = nullptr);
    ~CPFSPageImage();
    CPFSPageImage(const CPFSPageImage&) = delete;
    CPFSPageImage& operator=(const CPFSPageImage&) = delete;

    // Formats the value for the cell and writes it into the cell's characters, cut to the cell
    // and to the page's width; marks the row changed and the page pending. A cell whose row
    // lies outside the page, whose column lies outside the row or whose length is negative is
    // refused and the page stays unchanged; the first refusal of each page is logged.
    void ApplyUpdate(const qz::QZString& value, const CPFSFormatDef& fmt);
    // Blanks every row and marks it changed; the pending flag and the stamps stay.
    void ClearPage();
    // Marks the page published: rows unchanged, nothing pending, last publication now.
    void SetPageUpdated() const;
    // For 0 to 120 seconds: the pending-since time becomes now plus the seconds. Other values
    // are ignored. Does not make the page pending.
    void FreezePage(int secs);

    // Copies one row's text and changed flag; throws qz::QZBoundsErr for a row outside.
    void GetRow(int row, qz::QZString* text, int* changed) const;
    // "ROW%02d" of the row number plus 2: the field name under which a row is published.
    qz::QZString GetRowName(int row) const;

    const qz::QZString& GetPageName() const { return m_pageName; }
    int GetMaxUpdtFreq() const { return m_maxUpdtFreq; }
    int GetRows() const { return m_rows; }
    int GetCols() const { return m_cols; }
    int GetPagePending() const { return m_pending; }
    const PFTimeStamp& GetPendingStarted() const { return m_pendingStarted; }
    const PFTimeStamp& GetPageUpdated() const { return m_lastPublished; }
    int GetNumUpdates() const { return m_numUpdates; }

    bool operator==(const CPFSPageImage& other) const { return m_pageName == other.m_pageName; }

private:
    PFTimeStamp Now() const;

    qz::QZString m_pageName;
    int m_maxUpdtFreq;
    int m_rows;
    int m_cols;
    mutable int m_pending = 0;
    mutable PFTimeStamp m_lastPublished;
    PFTimeStamp m_pendingStarted;
    std::vector<char> m_text;  // rows × cols characters, row after row
    mutable std::vector<int> m_rowChanged;
    int m_numUpdates = 0;
    const btl::IClock* m_clock;
    std::string m_formatted;  // reused by every ApplyUpdate
    bool m_refusedCellLogged = false;
};
