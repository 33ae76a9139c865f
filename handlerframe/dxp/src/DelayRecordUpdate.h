#pragma once

// The byte form of one held record update, as the delay cache stores it in its engine:
// little-endian, no padding, in the system's binary stream encoding:
//   record name        uint32 byte length, then the bytes (no terminator)
//   n                  uint64, the number of field entries
//   n field entries    field name (as the record name), then the value in its own stream form
//
// CRecordUpdateBuffer writes an item into a buffer it reuses, so that holding an update back
// does not allocate once the buffer has grown to the largest update. CRecordUpdateApplicator
// reads an item back into the record's copy record.
//
// Threads: the handler's event-loop thread.

#include <Brantel/BTLBinaryStreamT.h>
#include <Brantel/BTLBitVec.h>
#include <PlexaroCore/Value.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nvldata {
class CRecord;
class CRecordSet;
}  // namespace nvldata

namespace nvlhand::impl::dxp {

class CCacheRecordStatus;
class CDataTransport;

class CRecordUpdateBuffer {
public:
    CRecordUpdateBuffer() : m_stream(std::size_t{256}) {}
    CRecordUpdateBuffer(const CRecordUpdateBuffer&) = delete;
    CRecordUpdateBuffer& operator=(const CRecordUpdateBuffer&) = delete;

    // Replaces the buffer's content with the item of `record`: every field whose bit is set in
    // `fields` and that the record holds, with its value in `layer`.
    void Write(const nvldata::CRecord& record, const btl::BTLBitVec& fields, std::uint64_t layer);

    const unsigned char* GetData() const { return m_stream.GetData(); }
    std::size_t GetSize() const { return m_stream.GetSize(); }

private:
    btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer> m_stream;
};

class CRecordUpdateApplicator {
public:
    // Reads one item. When its record exists in `recordSet` and has a cache, each named field
    // that the record has is flagged in the applied fields and its value written into the
    // record to merge into (layer 0 of the copy record that PrepareRecordStore gives; never
    // the real record itself). Returns that record cache, or null when the item is skipped.
    // Throws btl::BTLBufferUnderrunException (or the value's stream exceptions) for bytes
    // that do not decode; fields read before that may have been written into the copy.
    CCacheRecordStatus* Apply(CDataTransport& transport, nvldata::CRecordSet& recordSet,
                              const unsigned char* data, std::size_t size);
    const btl::BTLBitVec& GetAppliedFields() const { return m_applied; }

    // Reads only the record name of an item; throws as Apply.
    static void ReadRecordName(const unsigned char* data, std::size_t size, std::string& name);

private:
    std::string m_recordName;
    std::string m_fieldName;
    nvldata::CValue m_value;
    btl::BTLBitVec m_applied;
};

}  // namespace nvlhand::impl::dxp
