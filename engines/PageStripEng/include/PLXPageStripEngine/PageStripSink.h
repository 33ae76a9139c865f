#pragma once

// IPageStripSink, the receiver of stripped records and values, and CPageStripSink, the sink
// that collects values in memory for previews and field lists.

#include <map>
#include <memory>
#include <string>

#include "PLXPageStripEngine/PageStripTypes.h"

// Implemented by the engine's callers; the engine never deletes a sink. Every text is borrowed
// and valid only during the call.
class IPageStripSink {
public:
    // The group now yields this record on at least one of its pages.
    virtual void OnPSAdd(const char* group, const char* record) = 0;
    // No page of the group yields this record any more.
    virtual void OnPSDrop(const char* group, const char* record) = 0;
    // A field value was stripped for the record.
    virtual void OnPSData(const char* group, const char* record, const char* field,
                          const char* value) = 0;

protected:
    ~IPageStripSink() = default;
};

// Collects the first value of every record and field, in the order of first arrival. A
// second value for one field is logged as a warning and dropped.
class CPageStripSink : public IPageStripSink {
public:
    struct Record {
        qz::QZString name;
        std::map<std::string, qz::QZString> fields;
        CTextVec fieldOrder;
    };

    CPageStripSink() = default;
    virtual ~CPageStripSink() = default;
    CPageStripSink(const CPageStripSink&) = delete;
    CPageStripSink& operator=(const CPageStripSink&) = delete;

    void OnPSAdd(const char*, const char*) override {}
    void OnPSDrop(const char*, const char*) override {}
    void OnPSData(const char* group, const char* record, const char* field,
                  const char* value) override;

    const CTextVec& GetRecordOrder() const { return m_recordOrder; }
    // The record of that name, or null.
    const Record* FindRecord(const char* name) const;
    // The value of the record's field, or null.
    const qz::QZString* FindValue(const char* record, const char* field) const;

private:
    std::map<std::string, std::unique_ptr<Record>> m_records;
    CTextVec m_recordOrder;
};
