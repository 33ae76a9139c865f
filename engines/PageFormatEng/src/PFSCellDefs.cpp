// The format and the three cell kinds: construction, equality and stream forms.

#include <Brantel/BTLPersist.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr PFSDateFormat c_dateFormats[] = {
    {"DD/MM/YY", "%d/%m/%y"}, {"MM/YY", "%m/%y"}, {"DD-MMM-YY", "%d-%b-%y"},
    {"MMM-YY", "%b-%y"},      {"DD-MM", "%d-%m"}, {"DD/MM", "%d/%m"},
};

template <class T>
btl::IBTLInStream& ReadNew(btl::IBTLInStream& in, T*& p) {
    p = new T();
    return in >> *p;
}

}  // namespace

int GetDateFormatCount() {
    return static_cast<int>(std::size(c_dateFormats));
}

const PFSDateFormat* GetDateFormat(int code) {
    if (code > -3 || code < -8) return nullptr;
    return &c_dateFormats[-3 - code];
}

CPFSFormatDef::CPFSFormatDef(int32_t pageId, int32_t row, int32_t col, int32_t length,
                             int32_t truncRule, int32_t truncLen, int32_t justRule, int32_t stripWS,
                             int32_t dp)
    : m_pageId(pageId),
      m_row(row),
      m_col(col),
      m_length(length),
      m_truncRule(truncRule),
      m_truncLen(truncLen),
      m_justRule(justRule),
      m_stripWS(stripWS),
      m_dp(dp) {}

CPFSStaticCellDef::CPFSStaticCellDef(const char* text, const CPFSFormatDef& fmt)
    : CPFSCellDef(fmt), m_text(text) {}

bool CPFSStaticCellDef::operator==(const CPFSStaticCellDef& other) const {
    return Equals(other) && m_text == other.m_text;
}

CPFSRecordCellDef::CPFSRecordCellDef(const char* record, const char* field,
                                     const CPFSFormatDef& fmt)
    : CPFSCellDef(fmt), m_record(record), m_field(field) {}

bool CPFSRecordCellDef::operator==(const CPFSRecordCellDef& other) const {
    return Equals(other) && m_record == other.m_record && m_field == other.m_field;
}

CPFSChainCellDef::CPFSChainCellDef(int32_t rowId, int32_t colId, const char* field,
                                   const CPFSFormatDef& fmt)
    : CPFSCellDef(fmt),
      m_rowId(rowId),
      m_colId(colId),
      m_field(field),
      m_key(MakeKey(fmt.GetPageId(), rowId, colId, field)) {}

bool CPFSChainCellDef::operator==(const CPFSChainCellDef& other) const {
    return Equals(other) && m_rowId == other.m_rowId && m_colId == other.m_colId &&
           m_field == other.m_field && m_key == other.m_key;
}

qz::QZString CPFSChainCellDef::MakeKey(int32_t pageId, int32_t rowId, int32_t colId,
                                       const char* field) {
    char prefix[48];
    const int n = std::snprintf(prefix, sizeof prefix, "%02d.%02d.%02d.", pageId, rowId, colId);
    qz::QZString key(prefix, static_cast<size_t>(n));
    key.append(field);
    return key;
}

// --- stream forms ---------------------------------------------------------------------------

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSFormatDef& fmt) {
    out.WriteUChar(PFS_STREAM_VERSION);
    out.WriteInt(fmt.GetPageId());
    out.WriteInt(fmt.GetRow());
    out.WriteInt(fmt.GetCol());
    out.WriteInt(fmt.GetLength());
    out.WriteInt(fmt.GetTruncRule());
    out.WriteInt(fmt.GetTruncLen());
    out.WriteInt(fmt.GetJustRule());
    out.WriteInt(fmt.GetStripWS());
    out.WriteInt(fmt.GetDp());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSFormatDef& fmt) {
    unsigned char version = 0;
    in.ReadUChar(version);
    in.ReadInt(fmt.m_pageId);
    in.ReadInt(fmt.m_row);
    in.ReadInt(fmt.m_col);
    in.ReadInt(fmt.m_length);
    in.ReadInt(fmt.m_truncRule);
    in.ReadInt(fmt.m_truncLen);
    in.ReadInt(fmt.m_justRule);
    in.ReadInt(fmt.m_stripWS);
    if (version >= 2) in.ReadInt(fmt.m_dp);
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSStaticCellDef& cell) {
    out.WriteUChar(PFS_STREAM_VERSION);
    out << cell.GetFmtDef();
    qz::operator<<(out, cell.GetStaticText());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSStaticCellDef& cell) {
    unsigned char version = 0;
    in.ReadUChar(version);
    in >> cell.GetMutableFmtDef();
    qz::operator>>(in, cell.m_text);
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSRecordCellDef& cell) {
    out.WriteUChar(PFS_STREAM_VERSION);
    out << cell.GetFmtDef();
    qz::operator<<(out, cell.GetRecord());
    qz::operator<<(out, cell.GetField());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSRecordCellDef& cell) {
    unsigned char version = 0;
    in.ReadUChar(version);
    in >> cell.GetMutableFmtDef();
    qz::operator>>(in, cell.m_record);
    qz::operator>>(in, cell.m_field);
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSChainCellDef& cell) {
    out.WriteUChar(PFS_STREAM_VERSION);
    out << cell.GetFmtDef();
    out.WriteInt(cell.GetRowId());
    qz::operator<<(out, cell.GetField());
    qz::operator<<(out, cell.GetKey());
    out.WriteInt(cell.GetColId());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSChainCellDef& cell) {
    unsigned char version = 0;
    in.ReadUChar(version);
    in >> cell.GetMutableFmtDef();
    in.ReadInt(cell.m_rowId);
    qz::operator>>(in, cell.m_field);
    qz::operator>>(in, cell.m_key);
    if (version >= 3) {
        in.ReadInt(cell.m_colId);
    } else {
        // Older streams carry keys without a slot column: the key is rebuilt from the fields.
        cell.m_key =
            CPFSChainCellDef::MakeKey(cell.GetPageId(), cell.m_rowId, cell.m_colId, cell.m_field);
    }
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSFormatDef* fmt) {
    return out << *fmt;
}
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSStaticCellDef* cell) {
    return out << *cell;
}
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSRecordCellDef* cell) {
    return out << *cell;
}
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSChainCellDef* cell) {
    return out << *cell;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSFormatDef*& p) {
    return ReadNew(in, p);
}
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSStaticCellDef*& p) {
    return ReadNew(in, p);
}
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSRecordCellDef*& p) {
    return ReadNew(in, p);
}
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSChainCellDef*& p) {
    return ReadNew(in, p);
}
