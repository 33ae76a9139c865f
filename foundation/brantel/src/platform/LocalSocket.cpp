#include "Brantel/BTLLocalSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/LocalChannelPath.h"

namespace btl {

namespace {

// Closes `fd` keeping errno as it was.
bool FailClosing(int fd) {
    const int error = errno;
    if (fd >= 0) close(fd);
    errno = error;
    return false;
}

}  // namespace

BTLLocalConnection::~BTLLocalConnection() {
    Close();
}

ptrdiff_t BTLLocalConnection::Read(void* buffer, size_t size) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    return ::read(m_fd, buffer, size);
}

ptrdiff_t BTLLocalConnection::Write(const void* bytes, size_t size) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    return ::send(m_fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void BTLLocalConnection::Close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = kInvalidHandle;
}

BTLLocalListener::~BTLLocalListener() {
    Close();
}

bool BTLLocalListener::Listen(const std::string& folder, const std::string& name, int backlog) {
    Close();
    const std::string path = folder + "/" + name;
    const platform::UnixSocketAddress address(folder, name);
    if (!address.IsValid()) {
        errno = address.Error();
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, address.Get(), address.Length()) != 0) {
        const int error = errno;
        struct stat st {};
        if (error != EADDRINUSE || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            !platform::IsStaleSocket(address)) {
            errno = error;
            return FailClosing(fd);
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return FailClosing(fd);
        if (bind(fd, address.Get(), address.Length()) != 0) return FailClosing(fd);
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || chmod(path.c_str(), 0600) != 0) {
        const int error = errno;
        unlink(path.c_str());
        errno = error;
        return FailClosing(fd);
    }
    if (listen(fd, backlog) != 0) {
        const int error = errno;
        unlink(path.c_str());
        errno = error;
        return FailClosing(fd);
    }
    m_fd = fd;
    m_path = path;
    m_fileDevice = st.st_dev;
    m_fileInode = st.st_ino;
    return true;
}

void BTLLocalListener::Close() {
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = kInvalidHandle;
    // Remove the name only while it is still ours: a successor may have replaced it.
    struct stat st {};
    if (lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_fileDevice && st.st_ino == m_fileInode) {
        unlink(m_path.c_str());
    }
    m_path.clear();
}

BTLLocalListener::EAccept BTLLocalListener::Accept(BTLLocalConnection& connection,
                                                   uint32_t& peerUid) {
    connection.Close();
    peerUid = 0;
    if (m_fd < 0) return EAccept::eNone;
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return EAccept::eNone;
    uid_t uid = 0;
    const bool known = platform::PeerUid(fd, uid);
    peerUid = static_cast<uint32_t>(uid);
    if (!known || uid != geteuid()) {
        close(fd);
        return EAccept::eRefused;
    }
    connection.m_fd = fd;
    return EAccept::eAccepted;
}

bool BTLLocalRequest(const std::string& folder, const std::string& name, const std::string& request,
                     size_t answerSize, std::string& answer, int timeout_s) {
    answer.clear();
    const platform::UnixSocketAddress address(folder, name);
    if (!address.IsValid()) {
        errno = address.Error();
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const timeval limit{timeout_s, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(fd, address.Get(), address.Length()) != 0) return FailClosing(fd);
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = EPIPE;
            return FailClosing(fd);
        }
        sent += static_cast<size_t>(n);
    }
    answer.resize(answerSize);
    size_t got = 0;
    while (got < answerSize) {
        const ssize_t n = recv(fd, answer.data() + got, answerSize - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ECONNRESET;  // closed before the whole answer came
            answer.resize(got);
            return FailClosing(fd);
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    return true;
}

}  // namespace btl
