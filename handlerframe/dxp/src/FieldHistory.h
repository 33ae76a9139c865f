#pragma once

// Field values read by formulas: the record of each read (for failure messages), the lookup
// through which formulas read a record's fields and their history, and the ring of earlier
// values a field keeps when its configuration asks for history.
//
// Threads: the handler's event-loop thread. The lookup reuses its list of reads from one
// evaluation to the next, so evaluating allocates nothing once the list has grown.

#include <Calcetta/Calcetta.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/UpdateTracker.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvldata {
class CRecord;
}

namespace nvlhand::impl::dxp {

class CCacheRecordStatus;
class CDataTransport;

// One field value read during an evaluation.
class CCacheCalcettaValue {
public:
    void Reset(const std::string& name, nvldata::CValue& target, std::uint64_t index) {
        m_name = &name;
        m_target = &target;
        m_index = index;
        m_value = nullptr;
        m_found = m_missing = m_outOfRange = false;
    }
    void SetFound(const nvldata::CValue& value) {
        m_value = &value;
        m_found = true;
    }
    void SetMissing() { m_missing = true; }
    void SetOutOfRange() { m_outOfRange = true; }

    nvldata::CValue& GetTarget() const { return *m_target; }
    const std::string& GetName() const { return *m_name; }
    std::uint64_t GetIndex() const { return m_index; }
    bool IsFound() const { return m_found; }
    bool IsMissing() const { return m_missing; }
    bool IsOutOfRange() const { return m_outOfRange; }
    // Missing, or found unpopulated.
    bool IsMissingOrUnpopulated() const;
    // "NAME=(value)", "NAME[2]=(value)", "Missing Field 'NAME'",
    // "History Index out of range 'NAME[4]'", or empty.
    std::string Text() const;

private:
    const std::string* m_name = nullptr;
    nvldata::CValue* m_target = nullptr;
    std::uint64_t m_index = 0;
    const nvldata::CValue* m_value = nullptr;
    bool m_found = false;
    bool m_missing = false;
    bool m_outOfRange = false;
};

// The reads of one evaluation and its failure code.
class CCacheCalcettaValueSet {
public:
    CCacheCalcettaValue& Add(const std::string& name, nvldata::CValue& target,
                             std::uint64_t index);
    void Clear() {
        m_count = 0;
        m_failureCode.clear();
    }
    std::size_t GetCount() const { return m_count; }
    const CCacheCalcettaValue& Get(std::size_t i) const { return m_values[i]; }
    bool AnyMissingOrUnpopulated() const;
    void SetFailureCode(const std::string& code) { m_failureCode = code; }
    const std::string& GetFailureCode() const { return m_failureCode; }
    // "Failure Code: [code] " (when there is one), then "Fields: [a=(1), b=(2)] ".
    std::string Details() const;

private:
    std::vector<CCacheCalcettaValue> m_values;  // reused; the first m_count are in use
    std::size_t m_count = 0;
    std::string m_failureCode;
};

// The earlier values of one field: a ring of depth + 1 values, the newest at head.
class CCacheFieldHistory : public nvlcmn::ILocalData {
public:
    explicit CCacheFieldHistory(std::uint64_t depth);

    void Push(const nvldata::CValue& value);
    // The value `index` positions back (one more when the field did not change in the update
    // under evaluation) into the entry. Throws OutOfRange unless index < depth.
    void Get(CCacheCalcettaValue& entry, std::uint64_t index, bool notChanged) const;
    void Clear();
    void Resize(std::uint64_t depth);

    std::uint64_t GetDepth() const { return m_depth; }
    std::uint64_t GetCount() const { return m_count; }

private:
    std::vector<nvldata::CValue> m_values;
    std::uint64_t m_count = 0;
    std::uint64_t m_depth;
    std::uint64_t m_head = 0;
};

// Formulas' view of one record: current values from a layer, earlier values from the fields'
// histories. Every read is listed in Values().
class CCalcettaRecordLookup : public nvl::calcetta::IFieldLookup {
public:
    explicit CCalcettaRecordLookup(CDataTransport& transport) : m_transport(transport) {}

    // The record (and its cache, for history; may be null) whose fields are read, the layer of
    // the current values, and the tracker that tells which fields the update changed (or
    // null).
    void Begin(nvldata::CRecord& record, std::uint64_t layer, CCacheRecordStatus* cache,
               const nvldata::utils::CUpdateTracker* tracker) {
        m_record = &record;
        m_layer = layer;
        m_cache = cache;
        m_tracker = tracker;
    }
    nvldata::CValue& GetValue(nvldata::CValue& result,
                              const std::string& fieldName) const override;
    nvldata::CValue& GetPreviousValue(nvldata::CValue& result, size_t historyIndex,
                                      const std::string& fieldName) const override;

    CCacheCalcettaValueSet& Values() const { return m_values; }

private:
    CDataTransport& m_transport;
    nvldata::CRecord* m_record = nullptr;
    std::uint64_t m_layer = 1;
    CCacheRecordStatus* m_cache = nullptr;
    const nvldata::utils::CUpdateTracker* m_tracker = nullptr;
    mutable CCacheCalcettaValueSet m_values;
};

// The history read shared by derived fields and validation rules: `index` updates back of the
// record's field `name`. Throws FieldNotFound or OutOfRange (the entry says which).
void GetHistoricValue(CDataTransport& transport, nvldata::CRecord& record,
                      CCacheCalcettaValue& entry, const std::string& name, std::uint64_t index,
                      bool notChanged);

}  // namespace nvlhand::impl::dxp
