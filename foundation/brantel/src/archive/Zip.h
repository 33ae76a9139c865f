#pragma once

// One open minizip zip writer.

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace btl {

class CZip {
public:
    // Creates (or replaces) the archive file; IsOpen tells whether that worked.
    explicit CZip(const std::string& path);
    virtual ~CZip();
    CZip(const CZip&) = delete;
    CZip& operator=(const CZip&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // Writes the archive's directory and closes it (no global comment). False when the
    // directory could not be written.
    virtual bool Close();

    // Adds one deflated entry (level 9) from the open file `fd`, stamped with the local time
    // `lastWrite_s`. True only when every byte and the entry's end were written.
    bool AddEntry(const std::string& nameInArchive, int fd, int64_t lastWrite_s, bool large);

    // Whether `dev`/`ino` is the archive file itself.
    bool IsArchive(dev_t dev, ino_t ino) const { return dev == m_dev && ino == m_ino; }

private:
    void* m_zip = nullptr;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

}  // namespace btl
