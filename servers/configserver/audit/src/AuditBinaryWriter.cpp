#include "ConfigAudit/AuditBinaryWriter.h"

#include <Brantel/BTLBinaryCrypto.h>
#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "AuditFolder.h"
#include "ConfigAudit/AuditCipherKey.h"

namespace auditsrv {

namespace {

void Put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint16_t Get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint64_t Get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// pwrite of every byte, going on after partial writes and interruptions.
bool WriteAllAt(int fd, const unsigned char* data, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, data, count, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// Reads up to `count` bytes at `offset`; the number read, or -1 on an error.
ssize_t ReadAt(int fd, unsigned char* data, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, data + done, count - done, offset + done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

void CAuditBinaryDataTypes::Pack(const SHeader& header, unsigned char out[c_headerLength]) {
    Put64(out, header.headerLength);
    Put64(out + 8, header.dataLength);
    Put16(out + 16, header.kind);
    Put16(out + 18, header.version);
    const btl::SYSTEMTIME& t = header.time;
    const std::uint16_t parts[8] = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                                    t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
    for (int i = 0; i < 8; ++i) Put16(out + 20 + 2 * i, parts[i]);
}

CAuditBinaryDataTypes::SHeader CAuditBinaryDataTypes::Unpack(
    const unsigned char in[c_headerLength]) {
    SHeader header;
    header.headerLength = Get64(in);
    header.dataLength = Get64(in + 8);
    header.kind = Get16(in + 16);
    header.version = Get16(in + 18);
    std::uint16_t parts[8];
    for (int i = 0; i < 8; ++i) parts[i] = Get16(in + 20 + 2 * i);
    header.time = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7]};
    return header;
}

void CAuditBinaryDataTypes::Pack(const SFileHeader& header, unsigned char out[c_fileHeaderLength]) {
    Pack(header.header, out);
    Put64(out + c_headerLength, header.recordCount);
}

CAuditBinaryDataTypes::SFileHeader CAuditBinaryDataTypes::UnpackFile(
    const unsigned char in[c_fileHeaderLength]) {
    SFileHeader header;
    header.header = Unpack(in);
    header.recordCount = Get64(in + c_headerLength);
    return header;
}

CAuditBinaryWriter::~CAuditBinaryWriter() {
    if (m_fd >= 0) ::close(m_fd);
}

void CAuditBinaryWriter::Write(const void* data, std::size_t count) {
    if (m_fd < 0 || m_writeFailed) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t written = ::write(m_fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            m_writeFailed = true;
            m_writeErrno = errno;
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

std::vector<unsigned char> CAuditBinaryWriter::BuildBody(const nvlaudit::CAuditDataStore& store) {
    // The key words live only for this pass and are wiped after it.
    AuditCipherKey key = ReadAuditCipherKey();
    btl::BTLBinaryMemoryWriter body;
    try {
        btl::BTLBinaryCryptoWriter cipher(&body, key.data());
        btl::BTLBinaryOutStream out(&cipher);
        store.Stream(out);
        cipher.Flush();
    } catch (...) {
        key.fill(0);
        throw;
    }
    key.fill(0);
    return std::vector<unsigned char>(body.GetData(), body.GetData() + body.GetSize());
}

bool CAuditBinaryWriter::OpenFile(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        btl::LogErr("Unable to open audit file [%s] - %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void CAuditBinaryWriter::CloseFile(const std::string& path) {
    if (m_fd < 0) return;
    if (::close(m_fd) != 0) {
        btl::LogErr("Unable to close audit file [%s] - %s", path.c_str(), std::strerror(errno));
    }
    m_fd = -1;
}

bool CAuditBinaryWriter::AppendEvent(const nvlaudit::CAuditDataStore& store) {
    // The record is made before the file is touched: a store that cannot be streamed leaves
    // the file as it was.
    const std::vector<unsigned char> body = BuildBody(store);

    std::string folder;
    if (!EnsureAuditFolder(folder)) return false;
    const std::string path = folder + c_fileName;
    if (!OpenFile(path)) return false;

    // The file header, or a fresh one for a new or short file.
    unsigned char fileBytes[c_fileHeaderLength];
    SFileHeader fileHeader;
    const ssize_t got = ReadAt(m_fd, fileBytes, c_fileHeaderLength, 0);
    if (got < 0) {
        btl::LogErr("Unable to read the header of audit file [%s] - %s", path.c_str(),
                    std::strerror(errno));
        CloseFile(path);
        return false;
    }
    if (static_cast<std::size_t>(got) == c_fileHeaderLength) {
        fileHeader = UnpackFile(fileBytes);
    } else {
        // Records start after a whole header: a short file gets a fresh one with no records.
        Pack(fileHeader, fileBytes);
        if (::ftruncate(m_fd, 0) != 0 || !WriteAllAt(m_fd, fileBytes, c_fileHeaderLength, 0)) {
            btl::LogErr("Unable to write the header of audit file [%s] - %s", path.c_str(),
                        std::strerror(errno));
            CloseFile(path);
            return false;
        }
    }

    // The record at the end of the file.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end < 0) {
        btl::LogErr("Unable to seek in audit file [%s] - %s", path.c_str(), std::strerror(errno));
        CloseFile(path);
        return false;
    }
    SHeader recordHeader;
    recordHeader.dataLength = body.size();
    recordHeader.kind = c_kindRecord;
    recordHeader.time = store.GetAuditTime();
    unsigned char recordBytes[c_headerLength];
    Pack(recordHeader, recordBytes);
    m_writeFailed = false;
    Write(recordBytes, c_headerLength);
    Write(body.data(), body.size());
    if (m_writeFailed) {
        btl::LogErr("Unable to write a record to audit file [%s] - %s", path.c_str(),
                    std::strerror(m_writeErrno));
        // No part of a record stays behind: a reader would take it for a whole one.
        if (::ftruncate(m_fd, end) != 0) {
            btl::LogErr("Unable to cut the incomplete record from audit file [%s] - %s",
                        path.c_str(), std::strerror(errno));
        }
        CloseFile(path);
        return false;
    }

    // Only now the count goes up.
    fileHeader.recordCount += 1;
    btl::GetSystemTime(&fileHeader.header.time);
    Pack(fileHeader, fileBytes);
    if (!WriteAllAt(m_fd, fileBytes, c_fileHeaderLength, 0)) {
        btl::LogErr("Unable to write the header of audit file [%s] - %s", path.c_str(),
                    std::strerror(errno));
    }
    CloseFile(path);
    return true;
}

}  // namespace auditsrv
