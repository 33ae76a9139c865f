#include "Brantel/BTLFileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLException.h"
#include "Brantel/BTLNamedObjects.h"
#include "platform/SharedObject.h"

namespace btl {
namespace {

bool ProtectWritable(uint32_t protect) {
    // PAGE_READWRITE, PAGE_WRITECOPY, PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_WRITECOPY.
    return (protect & (0x04u | 0x08u | 0x40u | 0x80u)) != 0;
}

bool AccessWritable(uint32_t access) {
    return (access & kFileMapWrite) != 0;
}

}  // namespace

BTLFileMapping::~BTLFileMapping() {
    if (fd_ != kInvalidHandle) close(fd_);
    if (!createdName_.empty()) shm_unlink(createdName_.c_str());
}

void BTLFileMapping::Create(HANDLE file, SECURITY_ATTRIBUTES* /*attributes*/, uint32_t protect,
                            uint32_t maximumSizeHigh, uint32_t maximumSizeLow, const char* name,
                            bool failIfExists) {
    existed_ = false;
    writable_ = ProtectWritable(protect);
    const uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;

    if (file != kInvalidHandle) {
        // A view of an open file: the section holds its own descriptor of the file.
        const int fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw BTLFMapCreateException();
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            BTLFMapCreateException error;
            close(fd);
            throw error;
        }
        uint64_t sectionSize = size == 0 ? static_cast<uint64_t>(st.st_size) : size;
        int error = 0;
        if (sectionSize == 0) {
            error = EINVAL;  // an empty file cannot be mapped
        } else if (sectionSize > static_cast<uint64_t>(st.st_size)) {
            if (!writable_) {
                error = EINVAL;
            } else if (ftruncate(fd, static_cast<off_t>(sectionSize)) != 0) {
                error = errno;
            }
        }
        if (error != 0) {
            close(fd);
            throw BTLFMapCreateException(error);
        }
        fd_ = fd;
        size_ = sectionSize;
        return;
    }

    if (size == 0) throw BTLFMapCreateException(EINVAL);
    if (name == nullptr || *name == '\0') {
        const int fd = memfd_create("btl-section", MFD_CLOEXEC);
        if (fd < 0) throw BTLFMapCreateException();
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            BTLFMapCreateException error;
            close(fd);
            throw error;
        }
        fd_ = fd;
        size_ = size;
        return;
    }

    const std::string shmName = NamedObjectShmName(BTLNamedKind::eSection, name);
    bool created = false;
    const int fd = platform::CreateOrOpenShm(shmName, size, failIfExists, created);
    if (fd < 0) throw BTLFMapCreateException();  // EEXIST when failIfExists found one
    fd_ = fd;
    existed_ = !created;
    if (created) {
        createdName_ = shmName;
        size_ = size;
    } else {
        const long long existing = platform::ShmSizeOf(fd);
        size_ = existing > 0 ? static_cast<uint64_t>(existing) : size;
    }
}

void BTLFileMapping::Open(uint32_t desiredAccess, bool /*inherit*/, const char* name) {
    existed_ = false;
    if (name == nullptr || *name == '\0') throw BTLFMapOpenException(EINVAL);
    writable_ = AccessWritable(desiredAccess);
    const std::string shmName = NamedObjectShmName(BTLNamedKind::eSection, name);
    const int fd = shm_open(shmName.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0600);
    if (fd < 0) throw BTLFMapOpenException();
    const long long size = platform::ShmSizeOf(fd);
    if (size <= 0) {
        BTLFMapOpenException error(size == 0 ? EINVAL : errno);
        close(fd);
        throw error;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(size);
    existed_ = true;
}

void* BTLFileMapping::MapView(uint32_t desiredAccess) {
    if (view_ != nullptr) return view_;
    if (fd_ == kInvalidHandle) throw BTLFMapViewException(EBADF);
    const bool write = AccessWritable(desiredAccess);
    if (write && !writable_) throw BTLFMapViewException(EACCES);
    void* view = mmap(nullptr, static_cast<size_t>(size_), PROT_READ | (write ? PROT_WRITE : 0),
                      MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) throw BTLFMapViewException();
    view_ = view;
    viewSize_ = static_cast<size_t>(size_);
    return view_;
}

void BTLFileMapping::UnmapView() {
    if (view_ == nullptr) return;
    munmap(view_, viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
}

}  // namespace btl
