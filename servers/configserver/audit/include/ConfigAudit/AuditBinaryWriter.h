#pragma once

// auditsrv::CAuditBinaryWriter: appends each audit event as one record to "Audit.aff" in the
// audits folder.
//
// File layout (integers little-endian, no padding):
//   file header, 44 bytes at offset 0: a 36-byte header (header length 36, data length 8,
//     kind 1, version 1, UTC time of the last append) and the unsigned 64-bit record count;
//   records from offset 44: a 36-byte header (header length 36, data length = body length,
//     kind 2, version 1, the event's audit time) and the body: the event's binary stream
//     enciphered in 8-byte XTEA blocks after one enciphered marker block, the last block
//     filled with zero bytes. A stream of n bytes gives a body of 8 * (1 + ceil(n / 8)).
// A header's time is eight unsigned 16-bit numbers in SYSTEMTIME order.
//
// The record goes to the end of the file before the file header's count is raised, so a stop
// between the two never leaves a count above the records present; a record that cannot be
// written whole is cut off again. Folder, open, read and write failures are logged (never the
// key). The file is opened and closed for every event, so others may read it between events.
//
// One thread (the audit server's); no lock.

#include <Brantel/BTLPersist.h>
#include <Brantel/BTLSystemTime.h>
#include <PlexaroCore/AuditDataStore.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace auditsrv {

class CAuditBinaryDataTypes {
public:
    static constexpr std::size_t c_headerLength = 36;
    static constexpr std::size_t c_fileHeaderLength = 44;
    static constexpr std::uint16_t c_kindFileHeader = 1;
    static constexpr std::uint16_t c_kindRecord = 2;
    static constexpr std::uint16_t c_version = 1;

    struct SHeader {
        std::uint64_t headerLength = c_headerLength;
        std::uint64_t dataLength = 0;
        std::uint16_t kind = 0;
        std::uint16_t version = c_version;
        btl::SYSTEMTIME time{};
    };
    struct SFileHeader {
        SHeader header{c_headerLength, 8, c_kindFileHeader, c_version, {}};
        std::uint64_t recordCount = 0;
    };

    // The byte forms above; Unpack reads exactly c_headerLength or c_fileHeaderLength bytes.
    static void Pack(const SHeader& header, unsigned char out[c_headerLength]);
    static SHeader Unpack(const unsigned char in[c_headerLength]);
    static void Pack(const SFileHeader& header, unsigned char out[c_fileHeaderLength]);
    static SFileHeader UnpackFile(const unsigned char in[c_fileHeaderLength]);
};

class CAuditBinaryWriter : public CAuditBinaryDataTypes, public btl::IBTLBinaryWriter {
public:
    static constexpr const char* c_fileName = "Audit.aff";

    CAuditBinaryWriter() = default;
    CAuditBinaryWriter(const CAuditBinaryWriter&) = delete;
    CAuditBinaryWriter& operator=(const CAuditBinaryWriter&) = delete;
    ~CAuditBinaryWriter();

    // Writes the bytes to the open file at its current position; a failure is remembered
    // for the record being written.
    void Write(const void* data, std::size_t count) override;

    // Appends one record for `store`. False (and a log line) when the record could not be
    // written; the file then holds no part of it. Throws what streaming the store throws,
    // before the file is touched.
    bool AppendEvent(const nvlaudit::CAuditDataStore& store);

    // The enciphered body of a record for `store` (marker block, stream, zero fill).
    static std::vector<unsigned char> BuildBody(const nvlaudit::CAuditDataStore& store);

private:
    bool OpenFile(const std::string& path);
    void CloseFile(const std::string& path);

    int m_fd = -1;
    bool m_writeFailed = false;
    int m_writeErrno = 0;
};

}  // namespace auditsrv
