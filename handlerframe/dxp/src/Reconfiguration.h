#pragma once

// What a configuration transaction changed that records already output depend on, and how
// those changes become one reconfiguration per record set.
//
// The recorder appends items to a CReconfigurationSet while the transaction is applied; the
// data transport then applies every item to a CReconfigurationHandlerFilter, which merges them
// per record set, and Execute hands each record set's merged reconfiguration to its cache.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLBitVec.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace nvldata {
class CFieldDef;
}

namespace nvlhand::impl::dxp {

class CCacheHandlerStatus;
class CCacheRecordSetStatus;
class CCacheRecordStatus;
class CReconfigurationHandlerFilter;

class IReconfigurationItem {
public:
    virtual ~IReconfigurationItem() = default;
    virtual void Apply(CReconfigurationHandlerFilter& filter) = 0;
    // Whether the item borrows `object` (a cache or a field definition about to go).
    virtual bool Refers(const void* object) const = 0;
};

// A field's formatting changed (resend), or a derived field came or went (recompute).
class CReconfigurationFieldDef : public IReconfigurationItem {
public:
    CReconfigurationFieldDef(CCacheRecordSetStatus& recordSet, const nvldata::CFieldDef& fieldDef,
                             bool resend, bool recompute, bool historyReset)
        : m_recordSet(recordSet),
          m_fieldDef(fieldDef),
          m_resend(resend),
          m_recompute(recompute),
          m_historyReset(recompute && historyReset) {}
    void Apply(CReconfigurationHandlerFilter& filter) override;
    bool Refers(const void* object) const override {
        return object == &m_recordSet || object == &m_fieldDef;
    }

private:
    CCacheRecordSetStatus& m_recordSet;
    const nvldata::CFieldDef& m_fieldDef;
    bool m_resend;
    bool m_recompute;
    bool m_historyReset;
};

// A record-set wide change: validation rules, trigger field or data-driven suspension.
class CReconfigurationRecordset : public IReconfigurationItem {
public:
    enum EKind { kind_AllFields, kind_ForgetStores, kind_ReapplySuspension };
    CReconfigurationRecordset(CCacheRecordSetStatus& recordSet, EKind kind)
        : m_recordSet(recordSet), m_kind(kind) {}
    void Apply(CReconfigurationHandlerFilter& filter) override;
    bool Refers(const void* object) const override { return object == &m_recordSet; }

private:
    CCacheRecordSetStatus& m_recordSet;
    EKind m_kind;
};

// A record's static text changed: the record is sent again whole.
class CReconfigurationPage : public IReconfigurationItem {
public:
    CReconfigurationPage(CCacheRecordSetStatus& recordSet, CCacheRecordStatus& record)
        : m_recordSet(recordSet), m_record(record) {}
    void Apply(CReconfigurationHandlerFilter& filter) override;
    bool Refers(const void* object) const override {
        return object == &m_recordSet || object == &m_record;
    }

private:
    CCacheRecordSetStatus& m_recordSet;
    CCacheRecordStatus& m_record;
};

// The items of one configuration transaction, in the order they were recorded.
class CReconfigurationSet {
public:
    void Add(std::unique_ptr<IReconfigurationItem> item) { m_items.push_back(std::move(item)); }
    const std::vector<std::unique_ptr<IReconfigurationItem>>& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.empty(); }
    // Drops the items that borrow `object`, which is about to be destroyed.
    void Forget(const void* object) {
        std::erase_if(m_items, [object](const auto& item) { return item->Refers(object); });
    }

private:
    std::vector<std::unique_ptr<IReconfigurationItem>> m_items;
};

// The merged reconfiguration of one record set.
class CReconfigurationRecordsetFilter {
public:
    explicit CReconfigurationRecordsetFilter(CCacheRecordSetStatus& recordSet);

    void SetResend(std::uint64_t fieldId);
    void SetRecompute(std::uint64_t fieldId);

    CCacheRecordSetStatus& GetRecordSetCache() const { return m_recordSet; }
    const btl::BTLBitVec& GetResendFields() const { return m_resend; }
    const btl::BTLBitVec& GetRecomputeFields() const { return m_recompute; }
    std::vector<std::uint64_t>& HistoryResets() { return m_historyResets; }
    const std::vector<std::uint64_t>& HistoryResets() const { return m_historyResets; }
    std::set<CCacheRecordStatus*>& RecordsToResend() { return m_records; }
    const std::set<CCacheRecordStatus*>& RecordsToResend() const { return m_records; }

    bool allFields = false;
    bool forgetStores = false;
    bool reapplySuspension = false;

private:
    CCacheRecordSetStatus& m_recordSet;
    btl::BTLBitVec m_resend;
    btl::BTLBitVec m_recompute;
    std::vector<std::uint64_t> m_historyResets;
    std::set<CCacheRecordStatus*> m_records;
};

// One application of a set: the record-set filters, made on first use.
class CReconfigurationHandlerFilter {
public:
    explicit CReconfigurationHandlerFilter(CCacheHandlerStatus& handlerCache)
        : m_handlerCache(handlerCache) {}
    CReconfigurationRecordsetFilter& GetRecordsetFilter(CCacheRecordSetStatus& recordSet);
    // Hands every record set's reconfiguration to its cache, in address order.
    void Execute();
    std::size_t GetRecordsetCount() const { return m_filters.size(); }

private:
    CCacheHandlerStatus& m_handlerCache;
    std::map<CCacheRecordSetStatus*, std::unique_ptr<CReconfigurationRecordsetFilter>> m_filters;
};

}  // namespace nvlhand::impl::dxp
