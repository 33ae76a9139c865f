#include "DynamicRecordTracker.h"

#include "Regions.h"

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChangeNotifier.h>

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <exception>
#include <functional>

namespace nvl::pagebuilder {

namespace {

bool CompareByOrderField(const nvldata::CFieldDef& orderField, const nvldata::CRecord* a,
                         const nvldata::CRecord* b) {
    if (a != nullptr && b != nullptr && &a->GetParent() == &b->GetParent()) {
        try {
            return a->GetField(orderField).GetValue(0) < b->GetField(orderField).GetValue(0);
        } catch (const std::exception& e) {
            btl::LogErr(
                "Error comparing order field values of record [%s] and record [%s] in "
                "record set [%s] - [%s].",
                a->GetName().c_str(), b->GetName().c_str(), a->GetParent().GetName().c_str(),
                e.what());
        }
    }
    btl::LogErr("Invalid comparison of records for page building.");
    return std::less<const nvldata::CRecord*>()(a, b);
}

}  // namespace

CArea::CArea(const AreaTemplate& t, nvldata::CRecord& pageRecord, IRegionSink& sink)
    : sourceRecordSet(t.sourceRecordSet),
      orderField(t.orderField),
      m_firstRow(t.firstRow),
      m_rowCount(t.height),
      m_ignore(t.ignore),
      m_allRowsStaticText(t.allRowsStaticText),
      m_pageRecord(pageRecord),
      m_templates(t.regions),
      m_sink(sink) {}

CArea::~CArea() {
    next.reset();
    for (auto& region : m_regions) m_sink.RemoveRegion(region);
}

void CArea::ClearRegions() {
    for (CArea* area = this; area != nullptr; area = area->next.get())
        for (auto& region : area->m_regions) region->Clear();
}

void CArea::ReleaseRegions() {
    if (next) next->ReleaseRegions();
    for (auto& region : m_regions) m_sink.RemoveRegion(region);
    m_regions.clear();
}

void CArea::Regenerate() {
    if (!dirty) return;
    const std::uint64_t count = sourceRecordSet->Records().size();
    if (m_recordCount > count) ClearRegions();
    m_recordCount = count;
    ReleaseRegions();

    std::vector<nvldata::CRecord*> records;
    records.reserve(count);
    sourceRecordSet->Records().ForEachItem([&](nvldata::CRecord& r) { records.push_back(&r); });
    if (orderField != nullptr) {
        const nvldata::CFieldDef& field = *orderField;
        std::stable_sort(records.begin(), records.end(),
                         [&](const nvldata::CRecord* a, const nvldata::CRecord* b) {
                             return CompareByOrderField(field, a, b);
                         });
    }
    if (m_ignore > 0) {
        if (static_cast<std::size_t>(m_ignore) >= records.size())
            records.clear();
        else
            records.erase(records.begin(), records.begin() + m_ignore);
    }
    std::size_t cursor = 0;
    for (CArea* area = this; area != nullptr; area = area->next.get()) area->Place(records, cursor);
    dirty = false;
}

void CArea::Place(std::vector<nvldata::CRecord*>& records, std::size_t& cursor) {
    btl::LogMsg(
        "Regenerating page builder dynamic areas for data from record set [%s] to be "
        "placed on page [%s] in record set [%s].",
        sourceRecordSet->GetName().c_str(), m_pageRecord.GetName().c_str(),
        m_pageRecord.GetParent().GetName().c_str());
    for (std::int32_t row = m_firstRow; row < m_firstRow + m_rowCount; ++row) {
        nvldata::CField* rowField = GetPageRowField(m_pageRecord, row);
        if (rowField == nullptr) {
            btl::LogErr(
                "Cannot create [%d] page builder dynamic regions for row [%d] of page [%s] "
                "in record set [%s]. There is no field for the row.",
                static_cast<int>(m_templates.size()), static_cast<int>(row),
                m_pageRecord.GetName().c_str(), m_pageRecord.GetParent().GetName().c_str());
            continue;
        }
        const nvldata::CRecord* record = cursor < records.size() ? records[cursor++] : nullptr;
        for (const AreaRegionTemplate& t : m_templates) MakeRegion(t, *rowField, record);
    }
}

void CArea::MakeRegion(const AreaRegionTemplate& t, nvldata::CField& rowField,
                       const nvldata::CRecord* record) {
    std::shared_ptr<IRegion> region;
    if (record != nullptr || (m_allRowsStaticText && !t.staticText.empty())) {
        region = CreateRegion(m_sink, t.type, rowField, t.column, t.format, record, t.sourceField,
                              nullptr, nullptr, &t.staticText);
    } else {
        region = CreateRegion(m_sink, -1, rowField, t.column, RegionFormat(), nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    }
    if (region) m_regions.push_back(std::move(region));
}

void CArea::ReleaseRecord(const nvldata::CRecord& record) {
    if (next) next->ReleaseRecord(record);
    for (auto it = m_regions.begin(); it != m_regions.end();) {
        if ((*it)->UsesSourceRecord(record)) {
            m_sink.RemoveRegion(*it);
            it = m_regions.erase(it);
        } else {
            ++it;
        }
    }
}

void CArea::ReleaseFieldDef(const nvldata::CFieldDef& fieldDef) {
    if (next) next->ReleaseFieldDef(fieldDef);
    for (auto it = m_regions.begin(); it != m_regions.end();) {
        if ((*it)->UsesSourceFieldDef(fieldDef)) {
            m_sink.RemoveRegion(*it);
            it = m_regions.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(m_templates,
                  [&](const AreaRegionTemplate& t) { return t.sourceField == &fieldDef; });
    if (orderField == &fieldDef) orderField = nullptr;
}

void CSourceRecordSetAreas::Schedule(std::int64_t now) {
    if (immediate) return;
    if (now >= lastRegeneration + 5)
        dueTime = now;
    else if (now >= lastRegeneration)
        dueTime = lastRegeneration + 5;
    else
        dueTime = now + 5;
}

void CSourceRecordSetAreas::MarkAllDirty(std::int64_t now) {
    for (CArea* head : heads) head->dirty = true;
    pending = true;
    Schedule(now);
}

void CSourceRecordSetAreas::MarkOrderFieldDirty(const nvldata::CFieldDef& fieldDef,
                                                std::int64_t now) {
    bool any = false;
    for (CArea* head : heads)
        if (head->orderField == &fieldDef) {
            head->dirty = true;
            any = true;
        }
    if (!any) return;
    pending = true;
    Schedule(now);
}

bool CSourceRecordSetAreas::RegenerateDue(std::int64_t now) {
    if (!pending || dueTime > now) return false;
    for (CArea* head : heads) head->Regenerate();
    lastRegeneration = now;
    pending = false;
    return true;
}

CDynamicRecordTracker::CDynamicRecordTracker(nvldata::CHandler& dataHandler, IRegionSink& sink,
                                             bool immediate, const btl::IClock& clock)
    : m_handler(dataHandler), m_sink(sink), m_immediate(immediate), m_clock(clock) {
    nvldata::CData& data = dataHandler.GetParent();
    m_sourceKey = data.RecordSetLocalDataRegistrar().Register();
    m_destKey = data.RecordSetLocalDataRegistrar().Register();
    dataHandler.GetChangeNotifier().RegisterValues(*this, 0);
    dataHandler.GetChangeNotifier().RegisterSchema(*this);
    data.GetChangeNotifier().RegisterXact(*this);
}

CDynamicRecordTracker::~CDynamicRecordTracker() {
    m_handler.RecordSets().ForEachItem([this](nvldata::CRecordSet& rs) { DeleteAreas(rs); });
    m_handler.GetParent().GetChangeNotifier().DeregisterXact(*this);
    m_handler.GetChangeNotifier().DeregisterSchema(*this);
    m_handler.GetChangeNotifier().DeregisterValues(*this, 0);
}

CSourceRecordSetAreas* CDynamicRecordTracker::SourceAreas(const nvldata::CRecordSet& rs) const {
    return dynamic_cast<CSourceRecordSetAreas*>(rs.LocalData().Get(m_sourceKey));
}

CDestRecordSetAreas* CDynamicRecordTracker::DestAreas(const nvldata::CRecordSet& rs) const {
    return dynamic_cast<CDestRecordSetAreas*>(rs.LocalData().Get(m_destKey));
}

void CDynamicRecordTracker::Attach(nvldata::CRecordSet& source, nvldata::CRecordSet& dest,
                                   std::shared_ptr<CArea> head) {
    CSourceRecordSetAreas* src = SourceAreas(source);
    if (src == nullptr) {
        auto made = std::make_unique<CSourceRecordSetAreas>(m_immediate);
        source.LocalData().Set(m_sourceKey, made.get());
        src = made.release();
    }
    CDestRecordSetAreas* dst = DestAreas(dest);
    if (dst == nullptr) {
        auto made = std::make_unique<CDestRecordSetAreas>();
        dest.LocalData().Set(m_destKey, made.get());
        dst = made.release();
    }
    src->heads.insert(head.get());
    src->orderFields.insert(head->orderField);
    dst->heads.insert(head);
    head->Regenerate();
}

void CDynamicRecordTracker::AddAreaChains(nvldata::CRecordSet& recordSet, const PageRecords& pages,
                                          const AreaChains& chains) {
    for (const AreaChain& chain : chains) {
        if (chain.empty() || chain.front().sourceRecordSet == nullptr) continue;
        std::shared_ptr<CArea> head;
        CArea* last = nullptr;
        for (nvldata::CRecord* page : pages)
            for (const AreaTemplate& t : chain) {
                auto area = std::make_unique<CArea>(t, *page, m_sink);
                CArea* made = area.get();
                if (!head)
                    head = std::shared_ptr<CArea>(area.release());
                else
                    last->next = std::move(area);
                last = made;
            }
        if (head) Attach(*chain.front().sourceRecordSet, recordSet, std::move(head));
    }
}

void CDynamicRecordTracker::AddPageAreaChains(nvldata::CRecord& pageRecord,
                                              const AreaChains& chains) {
    AddAreaChains(pageRecord.GetParent(), PageRecords{&pageRecord}, chains);
}

void CDynamicRecordTracker::DeleteAreas(nvldata::CRecordSet& recordSet) {
    CDestRecordSetAreas* dst = DestAreas(recordSet);
    if (dst == nullptr) return;
    btl::LogDbg("Deleting page builder dynamic areas for record set [%s].",
                recordSet.GetName().c_str());
    m_handler.RecordSets().ForEachItem([&](nvldata::CRecordSet& rs) {
        CSourceRecordSetAreas* src = SourceAreas(rs);
        if (src == nullptr) return;
        for (const auto& head : dst->heads) {
            src->heads.erase(head.get());
            src->orderFields.erase(head->orderField);
        }
    });
    recordSet.LocalData().Set(m_destKey, nullptr);
}

void CDynamicRecordTracker::OnTimerTick() {
    const std::int64_t now = m_clock.GetUtcTime_s();
    bool regenerated = false;
    m_handler.RecordSets().ForEachItem([&](nvldata::CRecordSet& rs) {
        CSourceRecordSetAreas* src = SourceAreas(rs);
        if (src != nullptr && src->RegenerateDue(now)) regenerated = true;
    });
    if (regenerated) m_sink.SendInitialUpdates();
}

void CDynamicRecordTracker::OnXactBegin(const nvldata::CData&) {
    m_touched.clear();
    m_orderFields.clear();
}

void CDynamicRecordTracker::OnXactEnding(const nvldata::CData&) {
    if (m_touched.empty() && m_orderFields.empty()) return;
    const std::int64_t now = m_clock.GetUtcTime_s();
    for (const nvldata::CRecordSet* rs : m_touched)
        if (CSourceRecordSetAreas* src = SourceAreas(*rs)) src->MarkAllDirty(now);
    for (const nvldata::CFieldDef* def : m_orderFields)
        if (CSourceRecordSetAreas* src = SourceAreas(def->GetParent()))
            src->MarkOrderFieldDirty(*def, now);
    m_touched.clear();
    m_orderFields.clear();
}

void CDynamicRecordTracker::OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet& rs,
                                        nvldata::CRecord&) {
    if (SourceAreas(rs) != nullptr) m_touched.insert(&rs);
}

void CDynamicRecordTracker::OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet& rs,
                                           nvldata::CRecord& record) {
    CSourceRecordSetAreas* src = SourceAreas(rs);
    if (src == nullptr) return;
    for (CArea* head : src->heads) head->ReleaseRecord(record);
    m_touched.insert(&rs);
}

void CDynamicRecordTracker::OnFieldDefRemove(const nvldata::CHandler&,
                                             const nvldata::CRecordSet& rs,
                                             const nvldata::CFieldDef& fieldDef) {
    CSourceRecordSetAreas* src = SourceAreas(rs);
    if (src == nullptr) return;
    for (CArea* head : src->heads) head->ReleaseFieldDef(fieldDef);
    src->orderFields.erase(&fieldDef);
    m_orderFields.erase(&fieldDef);
    m_touched.insert(&rs);
}

void CDynamicRecordTracker::OnRecordSetRemove(const nvldata::CHandler&,
                                              const nvldata::CRecordSet& removed) {
    m_touched.erase(&removed);
    m_handler.RecordSets().ForEachItem([&](nvldata::CRecordSet& rs) {
        CDestRecordSetAreas* dst = DestAreas(rs);
        if (dst == nullptr) return;
        for (const auto& head : dst->heads) head->ClearRegions();
        for (auto it = dst->heads.begin(); it != dst->heads.end();) {
            if ((*it)->sourceRecordSet == &removed)
                it = dst->heads.erase(it);
            else
                ++it;
        }
    });
}

void CDynamicRecordTracker::OnFieldUpdate(const nvldata::CRecordSet& rs, nvldata::CRecord& record,
                                          const nvldata::CFieldDef& fieldDef,
                                          const nvldata::CField&, std::uint64_t layer) {
    if (layer != 0) return;
    CSourceRecordSetAreas* src = SourceAreas(rs);
    if (src == nullptr || src->orderFields.count(&fieldDef) == 0) return;
    btl::LogDbg(
        "Page builder order field update for field [%s] of record [%s] in record set "
        "[%s]. Regions will be regenerated.",
        fieldDef.GetName().c_str(), record.GetName().c_str(), rs.GetName().c_str());
    m_orderFields.insert(&fieldDef);
}

}  // namespace nvl::pagebuilder
