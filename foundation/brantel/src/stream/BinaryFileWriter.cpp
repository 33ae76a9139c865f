#include "Brantel/BTLBinaryFileWriter.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace btl {

BTLBinaryFileWriter::BTLBinaryFileWriter(const char* path) {
    if (path != nullptr) fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

BTLBinaryFileWriter::~BTLBinaryFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void BTLBinaryFileWriter::Write(const void* data, std::size_t count) {
    if (fd_ < 0) return;
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

}  // namespace btl
