#pragma once

// A byte sink that writes to a file, for binary streams (BTLBinaryOutStream) that write files.

#include <cstddef>

#include "Brantel/BTLPersist.h"

namespace btl {

class BTLBinaryFileWriter : public IBTLBinaryWriter {
public:
    // Opens `path` for writing, created or cut to length 0 (mode 0666 less the umask).
    explicit BTLBinaryFileWriter(const char* path);
    ~BTLBinaryFileWriter();
    BTLBinaryFileWriter(const BTLBinaryFileWriter&) = delete;
    BTLBinaryFileWriter& operator=(const BTLBinaryFileWriter&) = delete;

    // Writes all the bytes. Write errors, and a file that could not be opened, are ignored.
    void Write(const void* data, std::size_t count) override;
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace btl
