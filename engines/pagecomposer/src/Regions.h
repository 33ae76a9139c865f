#pragma once

// Regions: stretches of one page row that each show one thing (a source field, a fixed text,
// the local time, a page link, or nothing). Regions never write rows themselves: they hand
// their texts to the engine through IRegionSink::QueueText. Made by CreateRegion, held by
// shared reference in the engine's region store; destruction leaves every register.
// Event-loop thread only.

#include "Common.h"
#include "Formatters.h"

#include <boost/noncopyable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace nvl::pagebuilder {

class IRegion {
public:
    virtual ~IRegion() = default;
    virtual void Initialise() = 0;
    virtual void SendInitialUpdate() = 0;
    virtual void Clear() = 0;
    virtual void Update(const nvldata::CValue& value) = 0;
    virtual void UpdateTime(const nvldata::CValue& now) = 0;
    virtual void Detach() = 0;
    virtual bool IsReady() = 0;
    virtual bool IsOnRecordSet(const nvldata::CRecordSet& recordSet) = 0;
    virtual bool UsesSourceRecord(const nvldata::CRecord& record) = 0;
    virtual bool UsesSourceFieldDef(const nvldata::CFieldDef& fieldDef) = 0;
};

class CStandardRegion : public IRegion, private boost::noncopyable {
public:
    CStandardRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column);
    ~CStandardRegion() override;

    void Initialise() override;
    void SendInitialUpdate() override {}
    void Clear() override {}
    void Update(const nvldata::CValue& value) override { Write(value, TriggersTimeStamp()); }
    void UpdateTime(const nvldata::CValue&) override {}
    void Detach() override { LeaveRegisters(); }
    bool IsReady() override { return true; }
    bool IsOnRecordSet(const nvldata::CRecordSet& recordSet) override;
    bool UsesSourceRecord(const nvldata::CRecord&) override { return false; }
    bool UsesSourceFieldDef(const nvldata::CFieldDef&) override { return false; }
    virtual bool NeedsRegistration();
    virtual bool TriggersTimeStamp() { return true; }

    nvldata::CField& GetRowField() const { return m_rowField; }
    std::uint32_t GetColumn() const { return m_column; }

protected:
    void Write(const nvldata::CValue& value, bool timeStamp);
    // n spaces, ASCII, without the time-stamp flag.
    void Blank(std::uint64_t columns);
    IRegionSink& Sink() { return m_sink; }

private:
    void LeaveRegisters();

    IRegionSink& m_sink;
    nvldata::CField& m_rowField;
    std::uint32_t m_column;
};

class CFormattedRegion : public CStandardRegion {
public:
    CFormattedRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                     const RegionFormat& format);
    void Update(const nvldata::CValue& value) override;

protected:
    void WriteFormatted(const nvldata::CValue& value, bool timeStamp);

private:
    FormatterList m_formatters;
};

class CUpdateRegion : public CFormattedRegion {
public:
    CUpdateRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                  const RegionFormat& format, const nvldata::CRecord& sourceRecord,
                  const nvldata::CFieldDef& sourceFieldDef);
    ~CUpdateRegion() override;

    void Initialise() override;
    void SendInitialUpdate() override;
    void Clear() override;
    void Update(const nvldata::CValue& value) override;
    bool IsReady() override;
    bool UsesSourceRecord(const nvldata::CRecord& record) override { return &record == &m_record; }
    bool UsesSourceFieldDef(const nvldata::CFieldDef& fieldDef) override {
        return &fieldDef == &m_fieldDef;
    }
    const nvldata::CRecord& GetSourceRecord() const { return m_record; }
    const nvldata::CFieldDef& GetSourceFieldDef() const { return m_fieldDef; }
    // The source field's value in layer 0; null when it cannot be read.
    nvldata::CValue ReadSource() const;

private:
    const nvldata::CRecord& m_record;
    const nvldata::CFieldDef& m_fieldDef;
    bool m_written = false;
    std::uint64_t m_width;
};

class CDateTimeRegion : public CFormattedRegion {
public:
    CDateTimeRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                    const RegionFormat& format);
    void Clear() override;
    void Update(const nvldata::CValue&) override {}
    void UpdateTime(const nvldata::CValue& now) override;
    void Detach() override {}
    bool IsReady() override { return m_written; }
    bool NeedsRegistration() override { return true; }
    bool TriggersTimeStamp() override { return false; }

private:
    bool m_written = false;
    std::uint64_t m_width;
};

class CStaticRegion : public CStandardRegion {
public:
    CStaticRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                  const std::string& text);
    void SendInitialUpdate() override;
    void Clear() override;
    void Update(const nvldata::CValue&) override {}
    bool NeedsRegistration() override { return false; }

private:
    std::string m_text;
    bool m_written = false;
};

class CNextPrevPageRegion : public CStandardRegion {
public:
    CNextPrevPageRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                        const RegionFormat& format, const std::string& pageName);
    void SendInitialUpdate() override;
    void Clear() override;
    void Update(const nvldata::CValue&) override {}
    bool NeedsRegistration() override { return false; }

private:
    nvldata::CValue m_value;
    bool m_written = false;
    std::uint64_t m_width;
};

class CPlaceholderRegion : public CStandardRegion {
public:
    using CStandardRegion::CStandardRegion;
    void Update(const nvldata::CValue&) override {}
    bool IsReady() override { return false; }
};

// Makes, initialises and hands to sink.AddRegion the region of `type` (-1 placeholder, 0 source
// field or static text, 1 next page, 2 previous page, 3 date/time); empty when none can be
// made (logged at debug level).
std::shared_ptr<IRegion> CreateRegion(IRegionSink& sink, std::int32_t type,
                                      nvldata::CField& rowField, std::uint32_t column,
                                      const RegionFormat& format,
                                      const nvldata::CRecord* sourceRecord,
                                      const nvldata::CFieldDef* sourceFieldDef,
                                      const std::string* prevPage, const std::string* nextPage,
                                      const std::string* staticText);

}  // namespace nvl::pagebuilder
