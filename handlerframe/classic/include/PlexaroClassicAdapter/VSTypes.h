#pragma once

// The record and field types of the classic handler interface, the dynamic record name rules
// and the classic environment value.
//
// A dynamic record name is "#DR/" + record set name + "/" + record name. The record set name
// never holds "/", the record name may. A name is dynamic when it is at least 5 characters
// long and begins with the four bytes "#DR/" (case-sensitive).
//
// Threads: everything here runs on the handler's event-loop thread; GetHXBGEnv returns a
// pointer into one buffer shared by all its callers.

#include <PlexaroCore/Value.h>
#include <Strandel/QZDlists.h>
#include <Strandel/QZString.h>

#include <cstdint>

namespace nvldata {
class CRecord;
}

namespace nvlclassic {

class CVSRecordDef;

// The definition of one field of a record definition.
class CVSFieldDef {
public:
    CVSFieldDef() = default;
    CVSFieldDef(const qz::QZString& name, std::uint32_t length) : m_name(name), m_length(length) {}
    CVSFieldDef(const CVSFieldDef& other) = default;
    CVSFieldDef& operator=(const CVSFieldDef& other) = default;

    const char* GetName() const { return m_name.data(); }
    // The field's maximum length in characters.
    std::uint32_t GetLength() const { return m_length; }
    // The owning record definition (not owned), or null.
    const CVSRecordDef* GetVSRecordDef() const { return m_recordDef; }
    void SetVSRecordDef(const CVSRecordDef* recordDef) { m_recordDef = recordDef; }

private:
    qz::QZString m_name;
    std::uint32_t m_length = 0;
    const CVSRecordDef* m_recordDef = nullptr;
};

// The definition of one record (one per static record, one per dynamic record set); owns its
// field definitions. Handed around by reference, never copied.
class CVSRecordDef {
public:
    CVSRecordDef(const qz::QZString& recordSet, const char* name, std::int32_t pageBased,
                 std::int32_t dynamic);
    ~CVSRecordDef();
    CVSRecordDef(const CVSRecordDef&) = delete;
    CVSRecordDef& operator=(const CVSRecordDef&) = delete;

    // Appends `fieldDef` and takes ownership of it.
    void AddFieldDef(CVSFieldDef* fieldDef);

    const qz::QZString& GetRecordSet() const { return m_recordSet; }
    const char* GetName() const { return m_name.data(); }
    std::int32_t IsPageBased() const { return m_pageBased; }
    std::int32_t IsDynamic() const { return m_dynamic; }
    qz::TPtrDlistIterator<CVSFieldDef> GetVSFieldDefsIter() const {
        return qz::TPtrDlistIterator<CVSFieldDef>(m_fieldDefs);
    }

private:
    qz::QZString m_recordSet;
    qz::QZString m_name;
    std::int32_t m_pageBased;
    std::int32_t m_dynamic;
    qz::TPtrDlist<CVSFieldDef> m_fieldDefs;
};

// One field value in the handler's field encoding, whole or partial (the characters from
// start for length).
class CVSFieldData {
public:
    using Hint = nvldata::CValue::EOrigReprHint;

    CVSFieldData(const qz::QZString& name, const qz::QZString& value,
                 Hint hint = nvldata::CValue::orh_ASCII)
        : m_name(name), m_value(value), m_hint(hint) {}
    CVSFieldData(const qz::QZString& name, const qz::QZString& value, std::uint32_t start,
                 std::uint32_t length, Hint hint = nvldata::CValue::orh_ASCII)
        : m_name(name),
          m_value(value),
          m_start(start),
          m_length(length),
          m_partial(1),
          m_hint(hint) {}
    CVSFieldData(const CVSFieldData& other) = default;
    CVSFieldData& operator=(const CVSFieldData& other) = default;

    const char* GetName() const { return m_name.data(); }
    const qz::QZString& GetNameStr() const { return m_name; }
    const char* GetValue() const { return m_value.data(); }
    void GetValue(qz::QZString& value) const { value = m_value; }
    std::uint32_t GetValueLength() const { return static_cast<std::uint32_t>(m_value.length()); }
    std::uint32_t GetStart() const { return m_start; }
    std::uint32_t GetLength() const { return m_length; }
    std::int32_t IsPartialVSUpdate() const { return m_partial; }
    Hint GetOrigReprHint() const { return m_hint; }

private:
    qz::QZString m_name;
    qz::QZString m_value;
    std::uint32_t m_start = 0;
    std::uint32_t m_length = 0;
    std::int32_t m_partial = 0;
    Hint m_hint = nvldata::CValue::orh_ASCII;
};

// One record travelling through the interface in either direction; owns its field data.
// A "DYN_REC_NAME" field always comes first; other fields keep the order they were added in.
class CVSRecordData {
public:
    CVSRecordData() = default;
    // `recordSet` null gives an empty record set name. `record` is not owned.
    CVSRecordData(const char* name, const char* recordSet, std::int32_t pageBased,
                  std::int32_t image, const nvldata::CRecord* record);
    CVSRecordData(const CVSRecordData& other);
    CVSRecordData& operator=(const CVSRecordData& other);
    ~CVSRecordData();

    // As the constructor of the same arguments, deleting the fields held so far.
    void Reset(const char* name, const char* recordSet, std::int32_t pageBased, std::int32_t image,
               const nvldata::CRecord* record);
    // Takes ownership of `field` (allocated with new).
    void AddFieldData(CVSFieldData* field);

    const char* GetName() const { return m_name.data(); }
    const char* GetRecordSet() const { return m_recordSet.data(); }
    const qz::QZString& GetNameStr() const { return m_name; }
    const qz::QZString& GetRecordSetStr() const { return m_recordSet; }
    std::int32_t IsImage() const { return m_image; }
    std::int32_t IsPageBased() const { return m_pageBased; }
    std::int32_t HasDynamicNameField() const { return m_hasDynNameField; }
    const nvldata::CRecord* GetUnderlyingRecord() const { return m_record; }
    qz::TPtrDlistIterator<CVSFieldData> GetVSFieldDataIter() const {
        return qz::TPtrDlistIterator<CVSFieldData>(m_fields);
    }
    std::size_t GetFieldCount() const { return m_fields.entries(); }
    // 1 when the name is a dynamic record name.
    std::int32_t IsSynthesizedRecName() const;

private:
    void ClearFields();
    void CopyFieldsFrom(const CVSRecordData& other);

    qz::QZString m_name;
    qz::QZString m_recordSet;
    std::int32_t m_hasDynNameField = 0;
    std::int32_t m_image = 0;
    std::int32_t m_pageBased = 0;
    qz::TPtrDlist<CVSFieldData> m_fields;
    const nvldata::CRecord* m_record = nullptr;
};

// Receives the problems VSUpstream meets; one object per call.
class CVSUpstreamErrorHandler {
public:
    CVSUpstreamErrorHandler() = default;
    CVSUpstreamErrorHandler(const CVSUpstreamErrorHandler&) = default;
    CVSUpstreamErrorHandler& operator=(const CVSUpstreamErrorHandler&) = default;
    virtual ~CVSUpstreamErrorHandler() = default;

    // A field value wider than its field: non-zero writes it anyway, 0 skips the field. The
    // default logs a warning and returns 1.
    virtual int OnFieldOverlength(const qz::QZString& recordName, const CVSFieldDef* fieldDef,
                                  const CVSFieldData* fieldData);

    void Initialise() { m_initialised = 1; }
    std::int32_t IsInitialised() const { return m_initialised; }
    int CanSend() const { return 1; }

private:
    std::int32_t m_initialised = 0;
};

// True when `name` is a dynamic record name. Null is not one.
bool DRIsDynamicRecord(const char* name);
// out = "#DR/" + recordSetName + "/" + recordName; neither part is checked.
void DRComposeDynamicRecordName(const char* recordSetName, const char* recordName,
                                qz::QZString& out);
// Splits a dynamic record name; both outputs are emptied first. False when `name` is not a
// dynamic record name, has no "/" after the prefix, or either part is empty (a name ending in
// "/" leaves the record set part filled).
bool DRDecomposeDynamicRecordName(const char* name, qz::QZString& recordName,
                                  qz::QZString& recordSetName);

// The registry value `valueName` under the environment key of the runtime parameters; null
// when it is missing, empty or unreadable. The text stays valid until the next call.
const char* GetHXBGEnv(const char* valueName);

}  // namespace nvlclassic
