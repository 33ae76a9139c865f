// Pages, page groups and the configuration: ownership, equality and stream forms.

#include <Brantel/BTLPersist.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>

#include "PFSStreamLists.h"

namespace {

template <class T>
bool ListsEqual(const qz::TPtrDlist<T>& a, const qz::TPtrDlist<T>& b) {
    if (a.entries() != b.entries()) return false;
    auto ib = b.begin();
    for (const T* element : a) {
        if (!(*element == **ib)) return false;
        ++ib;
    }
    return true;
}

qz::QZString Trimmed(const qz::QZString& text) {
    return qz::QZString(text.strip(qz::QZString::eBoth, ' '));
}

template <class T>
btl::IBTLInStream& ReadNew(btl::IBTLInStream& in, T*& p) {
    p = new T();
    return in >> *p;
}

}  // namespace

CPFSPageDef::CPFSPageDef(int32_t pageId, const char* pageName)
    : m_pageId(pageId), m_pageName(pageName) {}

CPFSPageDef::~CPFSPageDef() {
    m_staticCells.clearAndDestroy();
    m_recordCells.clearAndDestroy();
    m_chainCells.clearAndDestroy();
}

bool CPFSPageDef::operator==(const CPFSPageDef& other) const {
    return m_pageId == other.m_pageId && m_pageName == other.m_pageName &&
           ListsEqual(m_staticCells, other.m_staticCells) &&
           ListsEqual(m_recordCells, other.m_recordCells) &&
           ListsEqual(m_chainCells, other.m_chainCells);
}

CPFSPageGroupDef::CPFSPageGroupDef(const char* groupName, const char* chainName,
                                   int32_t useFullSubj, const char* shortLinkRecSeg,
                                   int32_t vnqPages, int32_t numPages, int32_t numChainRows,
                                   int32_t numChainCols, int32_t maxUpdtFreq, int32_t formClassId,
                                   int32_t pageRows, int32_t pageCols)
    : m_groupName(groupName),
      m_chainName(chainName),
      m_vnqPages(vnqPages),
      m_numPages(numPages),
      m_numChainRows(numChainRows),
      m_numChainCols(numChainCols),
      m_maxUpdtFreq(maxUpdtFreq),
      m_formClassId(formClassId),
      m_pageRows(pageRows),
      m_pageCols(pageCols),
      m_useFullSubj(useFullSubj),
      m_shortLinkRecSeg(shortLinkRecSeg) {}

CPFSPageGroupDef::~CPFSPageGroupDef() {
    m_pages.clearAndDestroy();
}

bool CPFSPageGroupDef::operator==(const CPFSPageGroupDef& other) const {
    return m_vnqPages == other.m_vnqPages && m_numPages == other.m_numPages &&
           m_numChainRows == other.m_numChainRows && m_numChainCols == other.m_numChainCols &&
           m_maxUpdtFreq == other.m_maxUpdtFreq && m_formClassId == other.m_formClassId &&
           m_pageRows == other.m_pageRows && m_pageCols == other.m_pageCols &&
           m_useFullSubj == other.m_useFullSubj && m_groupName == other.m_groupName &&
           m_chainName == other.m_chainName && m_shortLinkRecSeg == other.m_shortLinkRecSeg &&
           m_recordSetName == other.m_recordSetName && ListsEqual(m_pages, other.m_pages);
}

CPFSConfigDef::~CPFSConfigDef() {
    m_groups.clearAndDestroy();
}

// --- stream forms ---------------------------------------------------------------------------

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageDef& page) {
    out.WriteUChar(PFS_STREAM_VERSION);
    out.WriteInt(page.GetPageId());
    qz::operator<<(out, Trimmed(page.GetPageName()));
    pfs_detail::WriteList(out, page.GetStaticCellDefs());
    pfs_detail::WriteList(out, page.GetRecordCellDefs());
    pfs_detail::WriteList(out, page.GetChainCellDefs());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageDef& page) {
    unsigned char version = 0;
    in.ReadUChar(version);
    in.ReadInt(page.m_pageId);
    qz::QZString name;
    qz::operator>>(in, name);
    page.m_pageName = Trimmed(name);
    pfs_detail::ReadList(in, page.m_staticCells);
    pfs_detail::ReadList(in, page.m_recordCells);
    pfs_detail::ReadList(in, page.m_chainCells);
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageGroupDef& group) {
    out.WriteUChar(PFS_STREAM_VERSION);
    qz::operator<<(out, group.GetGroupName());
    qz::operator<<(out, group.GetChainName());
    out.WriteInt(group.UsesVNQPages());
    out.WriteInt(group.GetNumPages());
    out.WriteInt(group.GetNumChainRows());
    out.WriteInt(group.GetMaxUpdtFreq());
    out.WriteInt(group.GetFormClassId());
    pfs_detail::WriteList(out, group.GetPageDefs());
    out.WriteInt(group.GetNumChainCols());
    out.WriteInt(group.GetPageCols());
    out.WriteInt(group.GetPageRows());
    out.WriteInt(group.GetUseFullSubj());
    qz::operator<<(out, group.GetShortLinkRecSeg());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageGroupDef& group) {
    unsigned char version = 0;
    in.ReadUChar(version);
    qz::operator>>(in, group.m_groupName);
    qz::operator>>(in, group.m_chainName);
    in.ReadInt(group.m_vnqPages);
    in.ReadInt(group.m_numPages);
    in.ReadInt(group.m_numChainRows);
    in.ReadInt(group.m_maxUpdtFreq);
    in.ReadInt(group.m_formClassId);
    pfs_detail::ReadList(in, group.m_pages);
    if (version >= 3) in.ReadInt(group.m_numChainCols);
    if (version >= 4) {
        in.ReadInt(group.m_pageCols);
        in.ReadInt(group.m_pageRows);
    }
    if (version >= 5) {
        in.ReadInt(group.m_useFullSubj);
        qz::operator>>(in, group.m_shortLinkRecSeg);
    }
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSConfigDef& config) {
    out.WriteUChar(PFS_STREAM_VERSION);
    pfs_detail::WriteList(out, config.GetPageGroupDefs());
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSConfigDef& config) {
    unsigned char version = 0;
    in.ReadUChar(version);
    pfs_detail::ReadList(in, config.m_groups);
    return in;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageDef* page) {
    return out << *page;
}
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSPageGroupDef* group) {
    return out << *group;
}
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPFSConfigDef* config) {
    return out << *config;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageDef*& p) {
    return ReadNew(in, p);
}
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSPageGroupDef*& p) {
    return ReadNew(in, p);
}
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPFSConfigDef*& p) {
    return ReadNew(in, p);
}
