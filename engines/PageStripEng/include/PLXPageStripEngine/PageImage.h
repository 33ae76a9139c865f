#pragma once

// Page images (the current text of one fixed-size page: rows by columns of single-byte
// characters) and change tracking (one dirty bit per cell, per update).
//
// The engine's images are memory-mapped files "<folder>/<pid>_<page>.img" laid out as: format
// version (2 bytes, little-endian, 1), 13, 10, then the page text row by row; exactly
// rows x columns + 4 bytes. The folder is set once per process with
// CPageImageData::SetPersistDir (default: "PageImages" under the installation root). Each run
// creates its files empty, so a recycled process ID never sees stale text. Preview images live
// in ordinary memory. Every operation checks its bounds and refuses with a log line instead of
// touching memory outside the page. Used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PLXPageStripEngine/GCBitVec.h"
#include "PLXPageStripEngine/PageStripTypes.h"

namespace btl {
class BTLMemoryMappedFile;
}

// The source of one page update, implemented by the engine's callers.
class IPageUpdate {
public:
    // Advances to the next fragment (the first call to the first one); nonzero while one is
    // current.
    virtual int MoveNext() = 0;
    // Nonzero when it delivered a fragment (row and column 0-based); 0 to skip this one.
    virtual int GetFragment(int& row, int& column, qz::QZString& text) = 0;
    // Restarts the sequence; the engine never calls it.
    virtual void Reset() = 0;

protected:
    ~IPageUpdate() = default;
};

// The update value that stands for a change of the whole page; never called through.
#define PAGE_UPDATE_REFRESH (reinterpret_cast<IPageUpdate*>(static_cast<uintptr_t>(7)))

// One memory-mapped file with a 4-byte header before its data.
class CPersistMemory {
public:
    CPersistMemory();
    ~CPersistMemory();
    CPersistMemory(const CPersistMemory&) = delete;
    CPersistMemory& operator=(const CPersistMemory&) = delete;

    // Maps `path` with room for dataSize bytes after the header. 1: made or re-initialised
    // (data all zero); 0: an existing file of the right size and header kept; -1: the file
    // could not be opened or mapped (logged as an error, nothing mapped).
    int Alloc(const char* path, int dataSize, uint16_t version);
    unsigned char* GetData() const;
    void Flush();
    void Free();

private:
    std::unique_ptr<btl::BTLMemoryMappedFile> m_map;
    unsigned char* m_view = nullptr;
    uint32_t m_mappedSize = 0;
};

class CPageImageData {
public:
    // A persisted image maps its file (made empty); when the file cannot be made the error is
    // logged and the image lives in memory instead. Either way it starts as spaces.
    CPageImageData(const char* pageName, int rows, int columns, int persisted);
    ~CPageImageData();
    CPageImageData(const CPageImageData&) = delete;
    CPageImageData& operator=(const CPageImageData&) = delete;

    // Copies text into row from column on; 0 (logged) when it would leave the row.
    int SetRowData(int row, int column, const qz::QZString& text);
    // Sets out to the length characters at (row, column); 0 (out unchanged) when outside.
    int GetRowData(int row, int column, int length, qz::QZString& out) const;
    const char* GetText() const { return reinterpret_cast<const char*>(m_text); }
    int IsPersisted() const { return m_persisted; }
    const std::string& GetFilePath() const { return m_path; }
    // The file goes with the image when it is destroyed (the page was dropped).
    void SetRemoveFileOnDestroy() { m_removeFile = true; }

    // The folder of image files made from now on.
    static void SetPersistDir(const char* folder);
    static std::string GetPersistDir();

private:
    unsigned char* m_text = nullptr;
    int32_t m_size, m_rows, m_columns;
    int32_t m_persisted = 0;
    std::unique_ptr<CPersistMemory> m_persist;
    std::vector<unsigned char> m_memory;
    std::string m_path;
    bool m_removeFile = false;
};

class CPageDelta;

class CPageImage {
public:
    // A persisted image (the engine's, one per registered page).
    CPageImage(const qz::QZString& pageName, int rows, int columns);
    // A preview in memory: one row per text, as wide as the first; "[preview]". Throws
    // qz::QZBoundsErr for an empty list.
    explicit CPageImage(const CTextVec& rows);
    CPageImage(const CPageImage&) = delete;
    CPageImage& operator=(const CPageImage&) = delete;

    const char* GetPageName() const { return m_name.data(); }
    int GetRows() const { return m_rows; }
    int GetCols() const { return m_columns; }
    // GetRowData without a result: out is unchanged when refused.
    void GetExtract(int row, int column, int length, qz::QZString& out) const {
        m_data->GetRowData(row, column, length, out);
    }
    CPageImageData* GetData() const { return m_data.get(); }
    // Writes each fragment and marks what it wrote; the refresh value marks the whole page.
    void ApplyUpdate(IPageUpdate* update, CPageDelta& delta);

private:
    qz::QZString m_name;
    int32_t m_rows, m_columns;
    std::unique_ptr<CPageImageData> m_data;
};

class CRowDelta {
public:
    CRowDelta() = default;
    explicit CRowDelta(int columns) : m_columns(columns), m_bits(static_cast<uint64_t>(columns)) {}
    bool operator==(const CRowDelta& o) const { return m_dirty == o.m_dirty && m_bits == o.m_bits; }

    void SetRangeDirty(int first, int length);
    int IsRangeDirty(int first, int length) const;
    int IsRangeDirty(const GCBitVec& mask) const { return m_dirty && m_bits.IsAnyOverlap(mask); }
    int IsRowDirty() const { return m_dirty; }
    // Any marked column in [first, first + length), bits beyond the row counting as clear.
    int IsRangeDirtyUnchecked(int first, int length) const {
        return m_bits.TestBitRange(
            static_cast<uint64_t>(first),
            static_cast<uint64_t>(first) + static_cast<uint64_t>(length) - 1);
    }
    // Back to clean, for reuse by the next update.
    void Clear();

private:
    int32_t m_dirty = 0;
    int32_t m_columns = 0;
    GCBitVec m_bits;
};

// One row delta per page row. Every operation takes the column first, then the row.
class CPageDelta {
public:
    CPageDelta(int rows, int columns);
    void SetRangeDirty(int column, int row, int length);
    void SetRangeDirty(int column, int row, int columns, int rows);
    int IsRangeDirty(int column, int row, int length) const;
    int IsRangeDirty(int column, int row, int columns, int rows) const;
    int IsRowDirty(int row) const;
    int GetRows() const { return static_cast<int>(m_rows.size()); }
    void Clear();

private:
    std::vector<CRowDelta> m_rows;
};
