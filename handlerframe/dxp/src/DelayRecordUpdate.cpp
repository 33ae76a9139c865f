#include "DelayRecordUpdate.h"

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLPersist.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>

#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

namespace {

using InStream = btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer>;

// The smallest field entry: an empty name's length.
constexpr std::size_t c_minimumEntryBytes = 4;

}  // namespace

void CRecordUpdateBuffer::Write(const nvldata::CRecord& record, const btl::BTLBitVec& fields,
                                std::uint64_t layer) {
    m_stream.ClearBuffer();
    m_stream.ResetCount();
    const std::size_t first = fields.FindFirstSet();
    const std::size_t end = std::min<std::size_t>(fields.Size(), record.GetFieldCount());
    std::uint64_t count = 0;
    for (std::size_t fid = first; fid < end; ++fid)
        if (fields.GetBit(fid) && record.IsFieldAllocated(fid)) ++count;

    m_stream << record.GetName();
    m_stream.WriteUInt64(count);
    for (std::size_t fid = first; fid < end; ++fid) {
        if (!fields.GetBit(fid) || !record.IsFieldAllocated(fid)) continue;
        const nvldata::CField& field = record.GetField(static_cast<std::uint64_t>(fid));
        m_stream << field.GetFieldDef().GetName();
        field.GetValue(layer).Stream(m_stream);
    }
}

void CRecordUpdateApplicator::ReadRecordName(const unsigned char* data, std::size_t size,
                                             std::string& name) {
    InStream in(data, data + size);
    in >> name;
}

CCacheRecordStatus* CRecordUpdateApplicator::Apply(CDataTransport& transport,
                                                   nvldata::CRecordSet& recordSet,
                                                   const unsigned char* data, std::size_t size) {
    InStream in(data, data + size);
    in >> m_recordName;
    nvldata::CRecord* record = recordSet.Records().FindByName(m_recordName);
    CCacheRecordStatus* cache = record ? transport.RecordCacheOf(*record) : nullptr;
    nvldata::CRecord* target = cache ? &cache->PrepareRecordStore() : nullptr;
    m_applied.Resize(target ? target->GetFieldCount() : 0, 0);
    m_applied.ClearAll();

    std::uint64_t count = 0;
    in.ReadUInt64(count);
    btl::CheckRemaining(in, count, c_minimumEntryBytes);
    for (std::uint64_t k = 0; k < count; ++k) {
        in >> m_fieldName;
        m_value.Stream(in);
        if (!target) continue;
        nvldata::CField* field = target->GetFieldPtr(m_fieldName, nvldata::CRecord::filter_All);
        if (!field) continue;
        const std::uint64_t fid = field->GetFID();
        if (fid >= m_applied.Size()) m_applied.Resize(fid + 1, 0);
        m_applied.SetBit(fid, 1);
        if (target != record) field->SetValue(0, m_value);
    }
    return cache;
}

}  // namespace nvlhand::impl::dxp
