// The order in which a record set's derived fields are computed: fields that read no other
// derived field first, then the others so that each comes after the derived fields it reads
// (keeping the list order where the dependencies allow). A circular dependency disables the
// later of the two fields that close it.

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>

#include "CacheFieldDefStatus.h"
#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"

namespace nvlhand::impl::dxp {

namespace {

using List = std::vector<CCacheFieldDefStatus*>;

void SetBit(btl::BTLBitVec& bits, std::uint64_t index) {
    if (bits.Size() <= index) bits.Resize(static_cast<std::size_t>(index) + 1, 0);
    bits.SetBit(static_cast<std::size_t>(index), 1);
}

// Whether `reader` reads the derived field `read`.
bool Reads(CCacheFieldDefStatus& reader, CCacheFieldDefStatus& read) {
    return reader.DerivedDependencies().HasAnyMatchingSetBits(read.OwnId());
}

void Erase(List& list, const CCacheFieldDefStatus* cache) {
    list.erase(std::remove(list.begin(), list.end(), cache), list.end());
}

}  // namespace

void CCacheRecordSetStatus::AddDerivedField(CCacheFieldDefStatus& cache) {
    // A formula edited again is listed once.
    Erase(m_independent, &cache);
    Erase(m_dependent, &cache);
    Erase(m_unresolved, &cache);
    m_unresolved.push_back(&cache);
    cache.SetListed(true);
    m_handlerCache.GetTransport().RecordFieldDef(*this, cache.GetFieldDef(), false, true,
                                                 cache.HasHistory());
}

void CCacheRecordSetStatus::RemoveDerivedField(CCacheFieldDefStatus& cache, bool quiet) {
    Erase(m_independent, &cache);
    Erase(m_dependent, &cache);
    Erase(m_unresolved, &cache);
    cache.SetListed(false);
    if (!quiet)
        m_handlerCache.GetTransport().RecordFieldDef(*this, cache.GetFieldDef(), false, true,
                                                     cache.HasHistory());
}

void CCacheRecordSetStatus::RebuildDerivedFieldOrder() {
    CDataTransport& transport = m_handlerCache.GetTransport();
    List entries;
    entries.reserve(m_dependent.size() + m_independent.size() + m_unresolved.size());
    entries.insert(entries.end(), m_dependent.begin(), m_dependent.end());
    entries.insert(entries.end(), m_independent.begin(), m_independent.end());
    entries.insert(entries.end(), m_unresolved.begin(), m_unresolved.end());
    m_dependent.clear();
    m_independent.clear();
    m_unresolved.clear();

    for (CCacheFieldDefStatus* entry : entries) {
        entry->Dependencies().ClearAll();
        entry->DerivedDependencies().ClearAll();
        entry->OwnId().ClearAll();
        SetBit(entry->OwnId(), entry->GetFieldDef().GetID());
        bool resolvable = true;
        const auto& names = entry->GetExpression()->GetDependentFields();
        for (const std::string& name : names) {
            const nvldata::CFieldDef* fieldDef = m_recordSet.FieldDefs().FindByName(name);
            if (!fieldDef) continue;
            CCacheFieldDefStatus* read = transport.FieldDefCacheOf(*fieldDef);
            if (!read) {
                resolvable = false;
                continue;
            }
            SetBit(entry->Dependencies(), fieldDef->GetID());
            if (read->IsDerived()) SetBit(entry->DerivedDependencies(), fieldDef->GetID());
        }
        if (entry->GetSchedule() == CCacheFieldDefStatus::schedule_Field && names.empty())
            entry->SetScheduleValue(CCacheFieldDefStatus::schedule_Initial);
        if (!resolvable)
            m_unresolved.push_back(entry);
        else if (entry->DerivedDependencies().FindFirstSet() != btl::BTLBitVec::npos)
            m_dependent.push_back(entry);
        else
            m_independent.push_back(entry);
    }

    if (m_dependent.size() < 2) return;
    // Each round places the first field (in list order) whose derived inputs are all placed.
    // When none qualifies the remaining fields hold a cycle: following the first field's
    // inputs finds it, and the later of the two fields that close it is disabled.
    List work;
    work.swap(m_dependent);
    auto readsPending = [&work](std::size_t i) {
        for (std::size_t j = 0; j < work.size(); ++j)
            if (j != i && Reads(*work[i], *work[j])) return true;
        return false;
    };
    while (!work.empty()) {
        std::size_t ready = 0;
        while (ready < work.size() && readsPending(ready)) ++ready;
        if (ready < work.size()) {
            m_dependent.push_back(work[ready]);
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(ready));
            continue;
        }
        std::vector<bool> visited(work.size(), false);
        std::size_t reader = 0;
        std::size_t read = 0;
        for (;;) {
            visited[reader] = true;
            read = 0;
            while (read == reader || !Reads(*work[reader], *work[read])) ++read;
            if (visited[read]) break;
            reader = read;
        }
        const std::size_t first = std::min(reader, read);
        const std::size_t second = std::max(reader, read);
        const std::string& disabled = work[second]->GetFieldDef().GetName();
        btl::LogErr("Derived Field Specification has circular dependency Record set '%s' "
                    "Field '%s' and '%s' Derived field '%s' has been disabled",
                    m_recordSet.GetName().c_str(), work[first]->GetFieldDef().GetName().c_str(),
                    disabled.c_str(), disabled.c_str());
        m_unresolved.push_back(work[second]);
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(second));
    }
}

}  // namespace nvlhand::impl::dxp
