// Names from namings, naming cells and their coverage, and the collecting sink.

#include "PLXPageStripEngine/NameBuilder.h"

#include <Brantel/BTLLogging.h>

#include <algorithm>

#include "PLXPageStripEngine/PageStripEng.h"

namespace {
const CTextVec& NullVec() {
    static const CTextVec empty;
    return empty;
}
}  // namespace

CNameBuilder::CNameBuilder(CPageStripData* data, const CNaming* naming, const CTextVec* rowLabels,
                           const CTextVec* colLabels)
    : m_data(data), m_naming(naming), m_rowLabels(rowLabels), m_colLabels(colLabels) {
    BuildNamesIt(qz::QZString(), 0);
}

const CTextVec& CNameBuilder::GetElementVec(uint64_t index) const {
    const CNamingElement* e = m_naming->GetElement(index);
    switch (e->GetType()) {
        case CNamingElement::eStatic:
            return *e->GetStaticVec();
        case CNamingElement::eRowLabel:
            return m_rowLabels != nullptr ? *m_rowLabels : NullVec();
        case CNamingElement::eColLabel:
            return m_colLabels != nullptr ? *m_colLabels : NullVec();
        case CNamingElement::eNamingCell: {
            const CNamingCellStripper* s =
                m_data != nullptr ? m_data->FindNamingCellStripper(e->GetNamingCellID()) : nullptr;
            return s != nullptr ? s->GetContent() : NullVec();
        }
    }
    return NullVec();
}

void CNameBuilder::BuildNamesIt(const qz::QZString& start, uint64_t index) {
    qz::QZString prefix = start;
    const uint64_t count = m_naming->GetElementCount();
    for (; index < count; ++index) {
        const CTextVec& values = GetElementVec(index);
        if (values.size() == 1) {
            // An empty prefix shares the value's text instead of copying it.
            if (prefix.length() == 0)
                prefix = values[0];
            else
                prefix += values[0];
            continue;
        }
        if (values.empty()) return;
        for (const auto& v : values) {
            qz::QZString next = prefix.length() == 0 ? v : prefix;
            if (prefix.length() != 0) next += v;
            if (index + 1 == count)
                m_names.push_back(next);
            else
                BuildNamesIt(next, index + 1);
        }
        return;
    }
    m_names.push_back(prefix);
}

void CNamingCellStripper::Read(const CPageImage* image) {
    m_content.clear();
    if (m_cell == nullptr) return;
    // Only the cell's lines on the page have text; a cell reaching past the page (possible in
    // a definition that fails its check) reads the lines it has.
    const int64_t first = std::max<int64_t>(0, -int64_t{m_cell->GetY()});
    const int64_t last =
        std::min<int64_t>(m_cell->GetHeight(), int64_t{image->GetRows()} - m_cell->GetY());
    for (int64_t i = first; i < last; ++i)
        ExtractImpl(image, m_cell->GetExtract(), static_cast<int>(m_cell->GetY() + i),
                    m_cell->GetX(), m_cell->GetWidth(), m_content);
}

int CNamingCellCoverage::IsHit(const CPageDelta& delta) const {
    return delta.IsRangeDirty(m_cell->GetX(), m_cell->GetY(), m_cell->GetWidth(),
                              m_cell->GetHeight());
}

void CNamingCellCoverage::UpdateAndSetRangeDirty(CPageStripData* data, CPageDelta& delta) const {
    if (CNamingCellStripper* s = data->FindNamingCellStripper(m_cell->GetID()))
        s->Read(data->GetPageImage());
    for (const CRegionStripper* r : m_regions) {
        r->NamesChanged(data);
        const CExtractRegion* region = r->GetRegion();
        delta.SetRangeDirty(region->GetX(), region->GetY(), region->GetWidth(),
                            region->GetHeight());
    }
}

void CPageStripSink::OnPSData(const char*, const char* record, const char* field,
                              const char* value) {
    auto& slot = m_records[record];
    if (!slot) {
        slot = std::make_unique<Record>();
        slot->name = record;
        m_recordOrder.emplace_back(record);
    }
    auto it = slot->fields.find(field);
    if (it != slot->fields.end()) {
        btl::LogWarn(
            "An attempt was made to extract two values for the same field. Please check "
            "configuration. Record = [%s], Field = [%s], Value 1 = [%s], Value 2 = [%s]",
            record, field, it->second.data(), value);
        return;
    }
    slot->fields.emplace(field, qz::QZString(value));
    slot->fieldOrder.emplace_back(field);
}

const CPageStripSink::Record* CPageStripSink::FindRecord(const char* name) const {
    auto it = m_records.find(name);
    return it == m_records.end() ? nullptr : it->second.get();
}

const qz::QZString* CPageStripSink::FindValue(const char* record, const char* field) const {
    const Record* r = FindRecord(record);
    if (r == nullptr) return nullptr;
    auto it = r->fields.find(field);
    return it == r->fields.end() ? nullptr : &it->second;
}
