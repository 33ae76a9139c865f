#pragma once

// nvldata::CRecordSourceMappingDetail: one line of a record's source or destination mapping, as
// the status data link carries it (StatusDataCodecs.h): source handler, source record set,
// source record, source field and destination field. The five strings stream in that order.

#include <Brantel/BTLContainers.h>
#include <Brantel/BTLPersist.h>

#include <string>

namespace nvldata {

class CRecordSourceMappingDetail : public btl::IBTLPersist {
public:
    CRecordSourceMappingDetail() = default;
    CRecordSourceMappingDetail(const std::string& sourceHandler, const std::string& sourceRecordSet,
                               const std::string& sourceRecord, const std::string& sourceField,
                               const std::string& destField)
        : m_sourceHandler(sourceHandler),
          m_sourceRecordSet(sourceRecordSet),
          m_sourceRecord(sourceRecord),
          m_sourceField(sourceField),
          m_destField(destField) {}
    CRecordSourceMappingDetail(const CRecordSourceMappingDetail&) = default;
    CRecordSourceMappingDetail& operator=(const CRecordSourceMappingDetail&) = default;
    ~CRecordSourceMappingDetail() = default;

    const std::string& GetSourceHandler() const { return m_sourceHandler; }
    const std::string& GetSourceRecordSet() const { return m_sourceRecordSet; }
    const std::string& GetSourceRecord() const { return m_sourceRecord; }
    const std::string& GetSourceField() const { return m_sourceField; }
    const std::string& GetDestField() const { return m_destField; }

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    // "{ src_hand [%s], src_rs [%s], src_rec [%s], src_fld [%s], dest_fld [%s] }"
    std::string GetText() const;

private:
    std::string m_sourceHandler;
    std::string m_sourceRecordSet;
    std::string m_sourceRecord;
    std::string m_sourceField;
    std::string m_destField;
};

// A details list: its entry count (8 bytes), then each entry.
using CRecordSourceMappingDetails =
    btl::BTLVector<CRecordSourceMappingDetail, btl::Persistent<CRecordSourceMappingDetail>>;

// The texts of the entries separated by one blank; empty for an empty list.
std::string GetDetailsText(const CRecordSourceMappingDetails& details);

}  // namespace nvldata
