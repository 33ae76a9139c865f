#pragma once

// Byte devices over files. Each object owns at most one open file, from a successful open
// until Close, a failed Seek or destruction. Positions are unsigned 32-bit numbers, as in the
// files' original format. Linux knows no sharing modes: the share argument is accepted and has
// no effect.

#include <cstdint>
#include <string>

#include "Strandel/QZStreams.h"

namespace qz {

enum EFileShareCharacteristics {
    eShareDelete = 0,
    eShareWrite = 1,
    eShareRead = 2,
    eShareNone = 3,
};

enum EFileCreationDisposition {
    eCreateAlways = 0,      // create or overwrite
    eCreateNew = 1,         // create, fail if it exists
    eOpenAlways = 2,        // open or create
    eOpenExisting = 3,      // open, fail if missing
    eTruncateExisting = 4,  // open and empty, fail if missing
};

enum ESeekStart {
    eSeekBegin = 0,  // any other value means the same
    eSeekCurrent = 1,
    eSeekEnd = 2,
};

// What both file devices share: the open file and its position.
class CFileDevice {
public:
    CFileDevice(const CFileDevice&) = delete;
    CFileDevice& operator=(const CFileDevice&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    explicit operator bool() const { return IsValid(); }
    bool operator!() const { return !IsValid(); }
    // Closes the file if one is open.
    void Close();
    // Moves the file position and returns it; when that fails the file is closed and 0 is
    // returned.
    uint32_t Seek(int32_t offset, ESeekStart from);
    // The current position; 0 when no file is open.
    uint32_t GetCurrentPosition() const;

protected:
    CFileDevice() = default;
    ~CFileDevice();

    int m_fd = -1;
};

// Reads an existing file. Read delivers exactly the bytes asked for or throws
// btl::BTLBufferUnderrunException (end of file or a read error).
class CFileReader : public CFileDevice, public btl::IBTLBinaryReader {
public:
    // Opens the file for reading; on failure the reader is invalid.
    CFileReader(const char* path, EFileShareCharacteristics share);

    void Read(void* p, size_t n) override;
    size_t GetRemaining() const override;
};

// Writes a file. A failed write is not reported to the caller; the first one of a file is
// logged as an error.
class CFileWriter : public CFileDevice, public btl::IBTLBinaryWriter {
public:
    CFileWriter() = default;
    CFileWriter(const char* path, EFileCreationDisposition disposition,
                EFileShareCharacteristics share);

    // Opens the file for writing (closing a file already open); on failure the writer is
    // invalid.
    void Open(const char* path, EFileCreationDisposition disposition,
              EFileShareCharacteristics share);
    void Write(const void* p, size_t n) override;

private:
    std::string m_path;
    bool m_failureLogged = false;
};

}  // namespace qz
