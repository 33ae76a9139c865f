#include "Brantel/BTLEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLException.h"
#include "Brantel/BTLNamedObjects.h"

// An event is signalled while its descriptor holds something to read: an eventfd with a
// non-zero counter, or a FIFO with at least one byte. Reading everything resets it.

namespace btl {
namespace {

// Reads until nothing is left; false (errno set) on an error other than "nothing there".
// A read that returns less than it asked for emptied the descriptor (an eventfd always does),
// so a signal normally costs one read.
bool Drain(int fd, bool* tookSomething) {
    unsigned char buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (tookSomething != nullptr) *tookSomething = true;
            if (static_cast<size_t>(n) < sizeof buffer) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        return true;
    }
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace

BTLEvent::~BTLEvent() {
    Close();
}

void BTLEvent::Close() {
    if (fd_ != kInvalidHandle) {
#if defined(__SANITIZE_THREAD__)
        // The thread sanitizer does not see the order that a wait on the descriptor gives
        // between the thread that set a private event and the thread that closes it after the
        // wait; taking the signal first shows it that order.
        if (!fifo_) Drain(fd_, nullptr);
#endif
        close(fd_);
    }
    fd_ = kInvalidHandle;
    if (!createdPath_.empty()) unlink(createdPath_.c_str());
    createdPath_.clear();
}

void BTLEvent::Create(bool manualReset, bool initiallySignalled, const char* name) {
    Close();
    manualReset_ = manualReset;
    if (name == nullptr || *name == '\0') {
        fd_ = eventfd(initiallySignalled ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd_ < 0) throw BTLEvtCreateException();
        fifo_ = false;
        return;
    }
    const std::string path = NamedObjectPath(BTLNamedKind::eEvent, name);
    // The creator may remove an existing FIFO between our mkfifo and open: try again then.
    for (int attempt = 0;; ++attempt) {
        bool created = mkfifo(path.c_str(), 0600) == 0;
        if (!created && errno != EEXIST) throw BTLEvtCreateException();
        fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT && attempt < 3) continue;
            BTLEvtCreateException error;
            if (created) unlink(path.c_str());
            throw error;
        }
        fifo_ = true;
        if (created) {
            createdPath_ = path;
            if (initiallySignalled) Set();
        }
        return;
    }
}

void BTLEvent::Open(const char* name, uint32_t /*desiredAccess*/, bool /*inherit*/,
                    bool manualReset) {
    Close();
    manualReset_ = manualReset;
    if (name == nullptr || *name == '\0') {
        errno = EINVAL;
        throw BTLEvtOpenException();
    }
    const std::string path = NamedObjectPath(BTLNamedKind::eEvent, name);
    fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw BTLEvtOpenException();
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        errno = EINVAL;
        BTLEvtOpenException error;
        close(fd_);
        fd_ = kInvalidHandle;
        throw error;
    }
    fifo_ = true;
}

void BTLEvent::Set() {
    if (fd_ == kInvalidHandle) {
        errno = EBADF;
        throw BTLEvtSetException();
    }
    // One write, whether or not the event is signalled already: a second byte in a FIFO (or a
    // higher eventfd count) is taken by the same read that resets it, and a FIFO that is full
    // (EAGAIN) is signalled anyway.
    const uint64_t one = 1;
    // An eventfd takes 8 bytes, a FIFO one.
    ssize_t n;
    do {
        n = write(fd_, &one, fifo_ ? 1 : sizeof one);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN) throw BTLEvtSetException();
}

void BTLEvent::Reset() {
    if (fd_ == kInvalidHandle) {
        errno = EBADF;
        throw BTLEvtResetException();
    }
    if (!Drain(fd_, nullptr)) throw BTLEvtResetException();
}

bool BTLEvent::IsSignalled() const {
    return fd_ != kInvalidHandle && Readable(fd_);
}

BTLSignalState BTLEvent::ConsumeSignal() const {
    if (manualReset_) return BTLSignalState::eSignalled;
    bool took = false;
    Drain(fd_, &took);
    return took ? BTLSignalState::eSignalled : BTLSignalState::eNotSignalled;
}

}  // namespace btl
