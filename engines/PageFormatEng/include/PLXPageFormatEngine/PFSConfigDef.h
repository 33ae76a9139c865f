#pragma once

// The page formatting configuration: how the records and the chain of a record set are laid
// out on fixed-size text pages. A tree of owned objects:
//
//   CPFSConfigDef            page groups
//   CPFSPageGroupDef         a group's settings, its pages and (never streamed) its record set
//   CPFSPageDef              a page's static, record and chain cells
//   CPFSStaticCellDef        fixed text
//   CPFSRecordCellDef        a field of a named record
//   CPFSChainCellDef         a field of the chain member in one slot, with its lookup key
//   CPFSFormatDef            where a cell stands and how its value is shaped
//
// Every object owns what it holds and is copied only through its stream form (the cells and
// the format also copy member-wise). The stream form is the system's binary stream (or its
// portable text form); every record starts with a version byte, 5 on writing, and older
// versions read with the values they lack left as they were.
//
// Reading: a stream that ends early throws btl::BTLBufferUnderrunException; elements read
// completely are kept in their lists. A list count larger than the bytes that remain throws the
// same exception before anything is allocated. The pointer readers hand the new object to the
// caller before they read into it, so the caller owns a partly read object as well.
//
// Objects are used by one thread at a time.

#include <Strandel/QZDlists.h>
#include <Strandel/QZString.h>

#include <cstdint>
#include <string>

namespace btl {
class IBTLOutStream;
class IBTLInStream;
}  // namespace btl

// The version byte every record of the configuration is written with.
inline constexpr uint8_t PFS_STREAM_VERSION = 5;

class CPFSFormatDef {
public:
    enum ETruncRule { eTruncToLength = 0, eTruncKeepFirst = 1, eTruncKeepLast = 2 };
    enum EJustRule { eJustLeft = 0, eJustCentre = 1, eJustRight = 2 };
    // Decimal place codes beyond the numeric ones 0 to 101.
    static constexpr int32_t c_nDpIdentifier = 102;
    static constexpr int32_t c_nDpNoStrip = -2;

    // Page, row, column, length and rules 0; 4 decimal places.
    CPFSFormatDef() = default;
    CPFSFormatDef(int32_t pageId, int32_t row, int32_t col, int32_t length, int32_t truncRule,
                  int32_t truncLen, int32_t justRule, int32_t stripWS, int32_t dp);

    int32_t GetPageId() const { return m_pageId; }
    int32_t GetRow() const { return m_row; }
    int32_t GetCol() const { return m_col; }
    int32_t GetLength() const { return m_length; }
    int32_t GetTruncRule() const { return m_truncRule; }
    int32_t GetTruncLen() const { return m_truncLen; }
    int32_t GetJustRule() const { return m_justRule; }
    int32_t GetStripWS() const { return m_stripWS; }
    int32_t GetDp() const { return m_dp; }

    bool operator==(const CPFSFormatDef& other) const = default;

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSFormatDef& fmt);

    int32_t m_pageId = 0;
    int32_t m_row = 0;
    int32_t m_col = 0;
    int32_t m_length = 0;
    int32_t m_truncRule = 0;
    int32_t m_truncLen = 0;
    int32_t m_justRule = 0;
    int32_t m_stripWS = 0;
    int32_t m_dp = 4;
};

class CPFSCellDef {
public:
    virtual ~CPFSCellDef() = default;

    const CPFSFormatDef& GetFmtDef() const { return m_fmt; }
    int32_t GetPageId() const { return m_fmt.GetPageId(); }
    // Compares the formats only.
    bool Equals(const CPFSCellDef& other) const { return m_fmt == other.m_fmt; }

protected:
    CPFSCellDef() = default;
    explicit CPFSCellDef(const CPFSFormatDef& fmt) : m_fmt(fmt) {}
    CPFSCellDef(const CPFSCellDef&) = default;
    CPFSCellDef& operator=(const CPFSCellDef&) = default;

    CPFSFormatDef& GetMutableFmtDef() { return m_fmt; }

private:
    CPFSFormatDef m_fmt;
};

class CPFSStaticCellDef : public CPFSCellDef {
public:
    CPFSStaticCellDef() = default;
    CPFSStaticCellDef(const char* text, const CPFSFormatDef& fmt);
    CPFSStaticCellDef(const CPFSStaticCellDef&) = default;
    CPFSStaticCellDef& operator=(const CPFSStaticCellDef&) = default;

    const qz::QZString& GetStaticText() const { return m_text; }
    bool operator==(const CPFSStaticCellDef& other) const;

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSStaticCellDef& cell);

    qz::QZString m_text;
};

class CPFSRecordCellDef : public CPFSCellDef {
public:
    CPFSRecordCellDef() = default;
    CPFSRecordCellDef(const char* record, const char* field, const CPFSFormatDef& fmt);
    CPFSRecordCellDef(const CPFSRecordCellDef&) = default;
    CPFSRecordCellDef& operator=(const CPFSRecordCellDef&) = default;

    const qz::QZString& GetRecord() const { return m_record; }
    const qz::QZString& GetField() const { return m_field; }
    bool operator==(const CPFSRecordCellDef& other) const;

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSRecordCellDef& cell);

    qz::QZString m_record;
    qz::QZString m_field;
};

class CPFSChainCellDef : public CPFSCellDef {
public:
    CPFSChainCellDef() = default;
    // Builds the key from the format's page ID, the slot row and column and the field name.
    CPFSChainCellDef(int32_t rowId, int32_t colId, const char* field, const CPFSFormatDef& fmt);
    CPFSChainCellDef(const CPFSChainCellDef&) = default;
    CPFSChainCellDef& operator=(const CPFSChainCellDef&) = default;

    int32_t GetRowId() const { return m_rowId; }
    int32_t GetColId() const { return m_colId; }
    const qz::QZString& GetField() const { return m_field; }
    // "%02d.%02d.%02d.%s" of page ID, row ID, column ID and field name.
    const qz::QZString& GetKey() const { return m_key; }
    bool operator==(const CPFSChainCellDef& other) const;

    // The key text of a chain cell at that place.
    static qz::QZString MakeKey(int32_t pageId, int32_t rowId, int32_t colId, const char* field);

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSChainCellDef& cell);

    int32_t m_rowId = 0;
    int32_t m_colId = 0;
    qz::QZString m_field;
    qz::QZString m_key;
};

class CPFSPageDef {
public:
    CPFSPageDef() = default;
    CPFSPageDef(int32_t pageId, const char* pageName);
    ~CPFSPageDef();
    CPFSPageDef(const CPFSPageDef&) = delete;
    CPFSPageDef& operator=(const CPFSPageDef&) = delete;

    // Each takes ownership of the cell.
    void AddCellDef(CPFSStaticCellDef* cell) { m_staticCells.append(cell); }
    void AddCellDef(CPFSRecordCellDef* cell) { m_recordCells.append(cell); }
    void AddCellDef(CPFSChainCellDef* cell) { m_chainCells.append(cell); }

    const qz::TPtrDlist<CPFSStaticCellDef>& GetStaticCellDefs() const { return m_staticCells; }
    const qz::TPtrDlist<CPFSRecordCellDef>& GetRecordCellDefs() const { return m_recordCells; }
    const qz::TPtrDlist<CPFSChainCellDef>& GetChainCellDefs() const { return m_chainCells; }
    int32_t GetPageId() const { return m_pageId; }
    const qz::QZString& GetPageName() const { return m_pageName; }

    bool operator==(const CPFSPageDef& other) const;

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageDef& page);

    qz::TPtrDlist<CPFSStaticCellDef> m_staticCells;
    qz::TPtrDlist<CPFSRecordCellDef> m_recordCells;
    qz::TPtrDlist<CPFSChainCellDef> m_chainCells;
    int32_t m_pageId = 0;
    qz::QZString m_pageName;
};

class CPFSPageGroupDef {
public:
    CPFSPageGroupDef() = default;
    CPFSPageGroupDef(const char* groupName, const char* chainName, int32_t useFullSubj,
                     const char* shortLinkRecSeg, int32_t vnqPages, int32_t numPages,
                     int32_t numChainRows, int32_t numChainCols, int32_t maxUpdtFreq,
                     int32_t formClassId, int32_t pageRows, int32_t pageCols);
    ~CPFSPageGroupDef();
    CPFSPageGroupDef(const CPFSPageGroupDef&) = delete;
    CPFSPageGroupDef& operator=(const CPFSPageGroupDef&) = delete;

    const qz::QZString& GetGroupName() const { return m_groupName; }
    const qz::QZString& GetChainName() const { return m_chainName; }
    int32_t UsesVNQPages() const { return m_vnqPages; }
    int32_t GetNumPages() const { return m_numPages; }
    int32_t GetNumChainRows() const { return m_numChainRows; }
    int32_t GetNumChainCols() const { return m_numChainCols; }
    int32_t GetMaxUpdtFreq() const { return m_maxUpdtFreq; }
    int32_t GetFormClassId() const { return m_formClassId; }
    int32_t GetPageRows() const { return m_pageRows; }
    int32_t GetPageCols() const { return m_pageCols; }
    int32_t GetUseFullSubj() const { return m_useFullSubj; }
    const qz::QZString& GetShortLinkRecSeg() const { return m_shortLinkRecSeg; }
    const qz::TPtrDlist<CPFSPageDef>& GetPageDefs() const { return m_pages; }
    const std::string& GetRecordSetName() const { return m_recordSetName; }

    // Takes ownership of the page.
    void AddPageDef(CPFSPageDef* page) { m_pages.append(page); }
    void SetRecordSetName(const std::string& name) { m_recordSetName = name; }

    bool operator==(const CPFSPageGroupDef& other) const;

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageGroupDef& group);

    qz::QZString m_groupName;
    qz::QZString m_chainName;
    int32_t m_vnqPages = 0;
    int32_t m_numPages = 0;
    int32_t m_numChainRows = 0;
    int32_t m_numChainCols = 1;
    int32_t m_maxUpdtFreq = 0;
    int32_t m_formClassId = 0;
    int32_t m_pageRows = 0;
    int32_t m_pageCols = 0;
    int32_t m_useFullSubj = 0;
    qz::QZString m_shortLinkRecSeg = "REC";
    qz::TPtrDlist<CPFSPageDef> m_pages;
    std::string m_recordSetName;
};

class CPFSConfigDef {
public:
    CPFSConfigDef() = default;
    ~CPFSConfigDef();
    CPFSConfigDef(const CPFSConfigDef&) = delete;
    CPFSConfigDef& operator=(const CPFSConfigDef&) = delete;

    const qz::TPtrDlist<CPFSPageGroupDef>& GetPageGroupDefs() const { return m_groups; }
    // Takes ownership of the group.
    void AddPageGroupDef(CPFSPageGroupDef* group) { m_groups.append(group); }
    // Removes the first group and hands it to the caller; null when there is none.
    CPFSPageGroupDef* PopPageGroupDef() { return m_groups.get(); }

private:
    friend btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSConfigDef& config);

    qz::TPtrDlist<CPFSPageGroupDef> m_groups;
};

// One of the fixed date formats of the decimal place codes -3 to -8.
struct PFSDateFormat {
    const char* m_displayName;
    const char* m_timeFormat;
};

int GetDateFormatCount();
// The date format of a code from -3 to -8; null for any other code.
const PFSDateFormat* GetDateFormat(int code);

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSFormatDef& fmt);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSStaticCellDef& cell);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSRecordCellDef& cell);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSChainCellDef& cell);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageDef& page);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageGroupDef& group);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSConfigDef& config);

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSFormatDef* fmt);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSStaticCellDef* cell);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSRecordCellDef* cell);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSChainCellDef* cell);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageDef* page);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageGroupDef* group);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSConfigDef* config);

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSFormatDef& fmt);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSStaticCellDef& cell);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSRecordCellDef& cell);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSChainCellDef& cell);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageDef& page);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageGroupDef& group);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSConfigDef& config);

// Each makes a new object, hands it to `p` (the earlier value of p is not released) and reads
// into it.
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSFormatDef*& p);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSStaticCellDef*& p);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSRecordCellDef*& p);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSChainCellDef*& p);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageDef*& p);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageGroupDef*& p);
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSConfigDef*& p);
