#include "Regions.h"

#include "RegionRegister.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>

#include <exception>

namespace nvl::pagebuilder {

using nvldata::CValue;

namespace {

std::uint64_t WidthOf(const RegionFormat& format) {
    return format.width < 0 ? 0 : static_cast<std::uint64_t>(format.width);
}

}  // namespace

CStandardRegion::CStandardRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column)
    : m_sink(sink), m_rowField(rowField), m_column(column) {}

CStandardRegion::~CStandardRegion() {
    LeaveRegisters();
}

void CStandardRegion::Initialise() {
    if (!NeedsRegistration()) return;
    RegisterOnRecord(m_rowField.GetRecord(), this);
    RegisterOnFieldDef(GetFieldDef(m_rowField), this);
}

void CStandardRegion::LeaveRegisters() {
    GetFieldDefRegister(GetFieldDef(m_rowField)).Remove(this);
    GetRecordRegister(m_rowField.GetRecord()).Remove(this);
}

bool CStandardRegion::IsOnRecordSet(const nvldata::CRecordSet& recordSet) {
    return &m_rowField.GetRecord().GetParent() == &recordSet;
}

bool CStandardRegion::NeedsRegistration() {
    return m_sink.IsRecordQueuePending(m_rowField.GetRecord());
}

void CStandardRegion::Write(const CValue& value, bool timeStamp) {
    m_sink.QueueText(m_rowField, value, m_column, timeStamp);
}

void CStandardRegion::Blank(std::uint64_t columns) {
    Write(CValue(std::string(columns, ' '), CValue::orh_ASCII), false);
}

CFormattedRegion::CFormattedRegion(IRegionSink& sink, nvldata::CField& rowField,
                                   std::uint32_t column, const RegionFormat& format)
    : CStandardRegion(sink, rowField, column) {
    BuildFormatters(format, m_formatters);
}

void CFormattedRegion::Update(const CValue& value) {
    WriteFormatted(value, TriggersTimeStamp());
}

void CFormattedRegion::WriteFormatted(const CValue& value, bool timeStamp) {
    CValue copy(value);
    ApplyFormatters(m_formatters, copy);
    Write(copy, timeStamp);
}

CUpdateRegion::CUpdateRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                             const RegionFormat& format, const nvldata::CRecord& sourceRecord,
                             const nvldata::CFieldDef& sourceFieldDef)
    : CFormattedRegion(sink, rowField, column, format),
      m_record(sourceRecord),
      m_fieldDef(sourceFieldDef),
      m_width(WidthOf(format)) {}

CUpdateRegion::~CUpdateRegion() {
    GetFieldDefRegister(m_fieldDef).Remove(this);
    GetRecordRegister(m_record).Remove(this);
}

void CUpdateRegion::Initialise() {
    CFormattedRegion::Initialise();
    RegisterOnRecord(m_record, this);
    RegisterOnFieldDef(m_fieldDef, this);
}

CValue CUpdateRegion::ReadSource() const {
    try {
        return m_record.GetField(m_fieldDef).GetValue(0);
    } catch (const std::exception&) {
        return CValue();
    }
}

bool CUpdateRegion::IsReady() {
    return !ReadSource().IsNull();
}

void CUpdateRegion::SendInitialUpdate() {
    if (m_written || !IsReady()) return;
    Update(ReadSource());
}

void CUpdateRegion::Update(const CValue& value) {
    m_written = true;
    if (value.IsNull() || IsReady()) WriteFormatted(value, TriggersTimeStamp());
}

void CUpdateRegion::Clear() {
    if (!m_written) return;
    Blank(m_width);
    m_written = false;
}

CDateTimeRegion::CDateTimeRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                                 const RegionFormat& format)
    : CFormattedRegion(sink, rowField, column, format), m_width(WidthOf(format)) {}

void CDateTimeRegion::Clear() {
    if (!m_written) return;
    Blank(m_width);
    m_written = false;
}

void CDateTimeRegion::UpdateTime(const CValue& now) {
    m_written = true;
    WriteFormatted(now, TriggersTimeStamp());
}

CStaticRegion::CStaticRegion(IRegionSink& sink, nvldata::CField& rowField, std::uint32_t column,
                             const std::string& text)
    : CStandardRegion(sink, rowField, column), m_text(text) {}

void CStaticRegion::SendInitialUpdate() {
    if (m_written) return;
    Write(CValue(m_text, CValue::orh_Unicode), TriggersTimeStamp());
    m_written = true;
}

void CStaticRegion::Clear() {
    if (!m_written) return;
    // The text's display width: its byte length would reach into the next region's columns.
    const int columns = btl::utf8::CountUtf8Columns(m_text, false, false);
    Blank(columns >= 0 ? static_cast<std::uint64_t>(columns) : m_text.size());
    m_written = false;
}

CNextPrevPageRegion::CNextPrevPageRegion(IRegionSink& sink, nvldata::CField& rowField,
                                         std::uint32_t column, const RegionFormat& format,
                                         const std::string& pageName)
    : CStandardRegion(sink, rowField, column),
      m_value(pageName, CValue::orh_Unicode),
      m_width(WidthOf(format)) {
    RegionFormat link = format;
    link.hyperlink = true;
    FormatterList formatters;
    BuildFormatters(link, formatters);
    ApplyFormatters(formatters, m_value);
}

void CNextPrevPageRegion::SendInitialUpdate() {
    if (m_written) return;
    Write(m_value, TriggersTimeStamp());
    m_written = true;
}

void CNextPrevPageRegion::Clear() {
    if (!m_written) return;
    Blank(m_width);
    m_written = false;
}

namespace {

const char* OrNull(const std::string* text) {
    return text != nullptr ? text->c_str() : "NULL";
}

void LogNotMade(std::int32_t type, nvldata::CField& rowField, std::uint32_t column,
                const nvldata::CRecord* sourceRecord, const nvldata::CFieldDef* sourceFieldDef,
                const std::string* prevPage, const std::string* nextPage,
                const std::string* staticText) {
    const nvldata::CFieldDef& rowDef = GetFieldDef(rowField);
    int row = 0;
    try {
        if (!rowDef.Properties().IsPropertyNull(nvldata::CFieldDef::prop_Row))
            row = rowDef.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Row);
    } catch (const std::exception&) {
    }
    const nvldata::CRecord& page = rowField.GetRecord();
    btl::LogDbg(
        "Failed to create page builder region of type [%d] for column [%d] row [%d] of "
        "page [%s] in record set [%s]. Source record set [%s], source record [%s], "
        "source field [%s]. Prev page [%s], Next page [%s], Static text [%s].",
        static_cast<int>(type), static_cast<int>(column), row, page.GetName().c_str(),
        page.GetParent().GetName().c_str(),
        sourceRecord ? sourceRecord->GetParent().GetName().c_str() : "NULL",
        sourceRecord ? sourceRecord->GetName().c_str() : "NULL",
        sourceFieldDef ? sourceFieldDef->GetName().c_str() : "NULL", OrNull(prevPage),
        OrNull(nextPage), OrNull(staticText));
}

}  // namespace

std::shared_ptr<IRegion> CreateRegion(IRegionSink& sink, std::int32_t type,
                                      nvldata::CField& rowField, std::uint32_t column,
                                      const RegionFormat& format,
                                      const nvldata::CRecord* sourceRecord,
                                      const nvldata::CFieldDef* sourceFieldDef,
                                      const std::string* prevPage, const std::string* nextPage,
                                      const std::string* staticText) {
    std::shared_ptr<IRegion> region;
    switch (type) {
        case -1:
            region = std::make_shared<CPlaceholderRegion>(sink, rowField, column);
            break;
        case 0:
            if (sourceRecord != nullptr && sourceFieldDef != nullptr)
                region = std::make_shared<CUpdateRegion>(sink, rowField, column, format,
                                                         *sourceRecord, *sourceFieldDef);
            else if (staticText != nullptr && !staticText->empty())
                region = std::make_shared<CStaticRegion>(sink, rowField, column, *staticText);
            break;
        case 1:
            if (nextPage != nullptr)
                region = std::make_shared<CNextPrevPageRegion>(sink, rowField, column, format,
                                                               *nextPage);
            break;
        case 2:
            if (prevPage != nullptr)
                region = std::make_shared<CNextPrevPageRegion>(sink, rowField, column, format,
                                                               *prevPage);
            break;
        case 3:
            region = std::make_shared<CDateTimeRegion>(sink, rowField, column, format);
            break;
        default:
            break;
    }
    if (!region) {
        LogNotMade(type, rowField, column, sourceRecord, sourceFieldDef, prevPage, nextPage,
                   staticText);
        return region;
    }
    region->Initialise();
    sink.AddRegion(region);
    return region;
}

}  // namespace nvl::pagebuilder
