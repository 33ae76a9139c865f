#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"
#include "platform/LocalChannelPath.h"

namespace btl {
namespace {

constexpr int c_nListenBacklog = 64;

// A version-4 GUID, as UuidCreate makes them.
BTLIpcLxGuid NewGuid() {
    BTLIpcLxGuid guid{};
    size_t done = 0;
    while (done < guid.size()) {
        const ssize_t n = getrandom(guid.data() + done, guid.size() - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            break;  // no entropy source: the GUID only needs to differ per channel
        }
    }
    guid[7] = static_cast<unsigned char>((guid[7] & 0x0F) | 0x40);  // Data3: version 4
    guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80);  // Data4[0]: variant
    return guid;
}

}  // namespace

BTLIpcLxAcceptor::BTLIpcLxAcceptor() = default;

BTLIpcLxAcceptor::~BTLIpcLxAcceptor() {
    Close();
}

bool BTLIpcLxAcceptor::Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) {
    Close();
    m_pSink = sink;
    m_address = address;
    const std::string text = address.ToString();
    auto fail = [&](const char* format, int error, int fd) {
        LogErr(format, text.c_str(), static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
        if (fd >= 0) close(fd);
        return false;
    };
    constexpr const char* c_szCreateFailed =
        "Failed to create IPC server endpoint for address %s.(Error:%u=%s)";

    const std::string folder = platform::LxRunFolder();
    if (!platform::EnsureLxRunFolder(folder)) return fail(c_szCreateFailed, errno, -1);
    const std::string name = platform::LxSocketName(address.GetHost(), address.GetPort());
    const std::string path = folder + "/" + name;
    const platform::UnixSocketAddress local(folder, name);
    if (!local.IsValid()) return fail(c_szCreateFailed, local.Error(), -1);

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(c_szCreateFailed, errno, -1);
    if (bind(fd, local.Get(), local.Length()) != 0) {
        // A socket file that nobody answers on was left by a process that ended without
        // closing: take its place. A live listener keeps its name.
        const int error = errno;
        struct stat st {};
        if (error != EADDRINUSE || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            !platform::IsStaleSocket(local)) {
            return fail(c_szCreateFailed, error, fd);
        }
        LogMsg("Removing stale IPC server endpoint %s for address %s", path.c_str(), text.c_str());
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return fail(c_szCreateFailed, errno, fd);
        if (bind(fd, local.Get(), local.Length()) != 0) return fail(c_szCreateFailed, errno, fd);
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        m_nFileDevice = st.st_dev;
        m_nFileInode = st.st_ino;
        chmod(path.c_str(), 0600);
    }
    m_path = path;
    if (listen(fd, c_nListenBacklog) != 0 || !m_watch.Watch(fd)) {
        const int error = errno;
        m_socket = fd;
        Close();
        return fail("Failed to initiate IPC server endpoint for address %s.(Error:%u=%s)", error,
                    -1);
    }
    m_socket = fd;
    return true;
}

void BTLIpcLxAcceptor::Close() {
    if (m_socket < 0) return;
    m_watch.Unwatch();
    close(m_socket);
    m_socket = -1;
    // Remove the name only while it is still ours: a successor may have replaced it.
    struct stat st {};
    if (!m_path.empty() && lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_nFileDevice &&
        st.st_ino == m_nFileInode) {
        unlink(m_path.c_str());
    }
    m_path.clear();
}

bool BTLIpcLxAcceptor::OnObjectSignalled(const IBTLKernelObject* object) {
    if (m_socket < 0) return true;
    const int client = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
        const int error = errno;
        if (error != EAGAIN && error != EWOULDBLOCK && error != ECONNABORTED && error != EINTR) {
            LogWarn("Failed to accept client on IPC server endpoint for address %s.(Error:%u=%s)",
                    m_address.ToString().c_str(), static_cast<unsigned>(error),
                    ipc::ErrorText(error).c_str());
        }
        return true;
    }

    // The run folder is private already; the peer's user is checked all the same, so that a
    // folder opened up by hand does not open the links.
    uid_t peer = 0;
    if (!platform::PeerUid(client, peer) || peer != geteuid()) {
        LogErr(
            "Refused IPC client of user %u on endpoint for address %s: only user %u may "
            "connect",
            static_cast<unsigned>(peer), m_address.ToString().c_str(),
            static_cast<unsigned>(geteuid()));
        close(client);
        return true;
    }

    const BTLIpcLxGuid guid = NewGuid();
    BTLIpcIOLx* io = new BTLIpcIOLx(client, m_address);
    if (!io->Initialize(true, guid)) {
        delete io;
        return true;
    }
    // The socket is new and empty: the 16 bytes go out whole or the client has gone already.
    ssize_t sent;
    do {
        sent = send(client, guid.data(), guid.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(guid.size())) {
        const int error = sent < 0 ? errno : EAGAIN;
        LogMsg("Failed to write to IPC address %s.(Error:%u=%s)", m_address.ToString().c_str(),
               static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
    }
    m_pSink->OnIpcAccept(io);
    return true;
}

}  // namespace btl
