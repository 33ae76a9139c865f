#include "platform/SharedObject.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace btl::platform {
namespace {

constexpr auto kCreatorGrace = std::chrono::milliseconds(2000);

}  // namespace

int CreateOrOpenShm(const std::string& shmName, size_t size, bool exclusive, bool& created) {
    created = false;
    // The creator may remove the object between our two attempts: try a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
                const int error = errno;
                close(fd);
                shm_unlink(shmName.c_str());
                errno = error;
                return -1;
            }
            created = true;
            return fd;
        }
        if (errno != EEXIST || exclusive) return -1;
        fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != ENOENT) return -1;
    }
    errno = EAGAIN;
    return -1;
}

bool AwaitShmSize(int fd, size_t size) {
    const auto deadline = std::chrono::steady_clock::now() + kCreatorGrace;
    for (;;) {
        struct stat st {};
        if (fstat(fd, &st) != 0) return false;
        if (static_cast<size_t>(st.st_size) >= size) return true;
        if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

long long ShmSizeOf(int fd) {
    if (!AwaitShmSize(fd, 1)) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace btl::platform
