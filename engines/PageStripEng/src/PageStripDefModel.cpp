// Labels, extracts, descriptors and namings of the page strip definition model.

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "PLXPageStripEngine/PageStripDef.h"

void SplitStaticString(const qz::QZString& text, CTextVec& values) {
    values.clear();
    if (text.length() == 0) {
        values.emplace_back();
        return;
    }
    const char* p = text.data();
    const size_t n = text.length();
    size_t i = 0;
    while (i < n) {
        while (i < n && p[i] == ',') ++i;
        const size_t start = i;
        while (i < n && p[i] != ',') ++i;
        if (i > start) values.emplace_back(p + start, i - start);
    }
}

int SpansOverlap(int a, int n, int b, int m) {
    const int64_t aEnd = int64_t{a} + n, bEnd = int64_t{b} + m;
    if (n <= 0 && m <= 0) return 0;
    if (n <= 0) return (a >= b && a < bEnd) ? 1 : 0;
    if (m <= 0) return (b >= a && b < aEnd) ? 1 : 0;
    return (a < bEnd && b < aEnd) ? 1 : 0;
}

void CLabel::Prepare() {
    if (m_type == eStatic) SplitStaticString(m_static, m_staticValues);
}

void CExtract::Set(const qz::QZString& module, int ruleID) {
    m_module = module;
    m_ruleID = ruleID;
    m_params.clear();
}

void CExtract::AddMapping(const char* from, const char* to) {
    m_mappings.push_back(std::make_unique<CExtractMapping>(from, to));
}

void CExtract::Prepare() {
    m_table.clear();
    m_mappingFlag = m_mappings.empty() ? 0 : 1;
    for (const auto& m : m_mappings)
        m_table[std::string(m->GetFrom().data(), m->GetFrom().length())] = m->GetTo();
}

void CExtract::Map(CTextVec& values) const {
    if (!m_mappingFlag) return;
    for (auto& v : values) {
        auto it = m_table.find(std::string(v.data(), v.length()));
        if (it != m_table.end()) v = it->second;
    }
}

CDescriptor::~CDescriptor() = default;

void CDescriptor::HasLabel(int on) {
    if (on) {
        if (m_label) return;
        m_label = std::make_unique<CLabel>(-1);
        if (m_extract) m_extract = std::make_unique<CExtract>("Base", 1);
    } else {
        if (!m_label) return;
        m_label.reset();
        m_extract = std::make_unique<CExtract>("Base", 0);
    }
}

void CDescriptor::HasExtract(int on) {
    if (on) {
        if (!m_extract) m_extract = std::make_unique<CExtract>("Base", m_label ? 1 : 0);
    } else {
        m_extract.reset();
    }
}

void CDescriptor::Prepare() {
    if (m_label) m_label->Prepare();
    if (m_extract) m_extract->Prepare();
}

int CRowDesc::IsExtractRequired(const CExtractRegion* region) const {
    return region->IsExSpecRows();
}

int CColDesc::IsExtractRequired(const CExtractRegion* region) const {
    return region->IsExSpecCols();
}

namespace {
std::atomic<int> g_namingCellCounter{0};
}

CNamingCell::CNamingCell(int id, int x, int y, int width, int height)
    : CDescriptor(id), m_x(x), m_y(y), m_width(width), m_height(height) {
    char name[32];
    std::snprintf(name, sizeof name, "NamingCell_%d", ++g_namingCellCounter);
    SetIdentifier(name);
}

void CNamingElement::Prepare() {
    if (m_type == eStatic) SplitStaticString(m_static, m_staticValues);
}

void CNaming::AddElement(CNamingElement::eSource type) {
    m_elements.push_back(std::make_unique<CNamingElement>(type, -1));
}

void CNaming::AddElement(const char* text) {
    m_elements.push_back(std::make_unique<CNamingElement>(text));
}

void CNaming::AddElement(CNamingCell* cell) {
    m_elements.push_back(
        std::make_unique<CNamingElement>(CNamingElement::eNamingCell, cell->GetID()));
}

int CNaming::UsesNamingCell(const CNamingCell* cell) const {
    for (const auto& e : m_elements)
        if (e->GetType() == CNamingElement::eNamingCell && e->GetNamingCellID() == cell->GetID())
            return 1;
    return 0;
}

void CNaming::NamingCellDeleted(const CNamingCell* cell) {
    std::erase_if(m_elements, [cell](const std::unique_ptr<CNamingElement>& e) {
        return e->GetType() == CNamingElement::eNamingCell && e->GetNamingCellID() == cell->GetID();
    });
}

void CNaming::Prepare() {
    for (auto& e : m_elements) e->Prepare();
}
