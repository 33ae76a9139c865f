#include "platform/LocalChannelPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Brantel/BTLProcessUtils.h"

namespace btl::platform {

std::string LxRunFolder() {
    const char* run = std::getenv("PLEXARO_RUN");
    if (run != nullptr && run[0] != '\0') return run;
    std::string folder = GetInstallRootPath();
    if (folder == "/") folder.clear();
    return folder + "/run";
}

bool EnsureLxRunFolder(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    // Parents first, each private to this user like the folder itself.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string parent = folder.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (stat(folder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string LxSocketName(const std::string& host, const std::string& port) {
    std::string name = "BTL_LX.";
    auto append = [&name](const std::string& part) {
        for (char c : part) {
            if (c == '/') {
                name += "%2F";
            } else if (c == '%') {
                name += "%25";
            } else {
                name += c;
            }
        }
    };
    append(host);
    name += '.';
    append(port);
    return name;
}

UnixSocketAddress::UnixSocketAddress(const std::string& folder, const std::string& name) {
    address_.sun_family = AF_UNIX;
    std::string path = folder + "/" + name;
    if (path.size() >= sizeof address_.sun_path) {
        folderFd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd_ < 0) {
            error_ = errno;
            return;
        }
        path = "/proc/self/fd/" + std::to_string(folderFd_) + "/" + name;
        if (path.size() >= sizeof address_.sun_path) {
            error_ = ENAMETOOLONG;
            return;
        }
    }
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

UnixSocketAddress::~UnixSocketAddress() {
    if (folderFd_ >= 0) close(folderFd_);
}

bool PeerUid(int socket, uid_t& uid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    uid = cred.uid;
    return true;
}

bool IsStaleSocket(const UnixSocketAddress& address) {
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    int rc;
    do {
        rc = connect(probe, address.Get(), address.Length());
    } while (rc != 0 && errno == EINTR);
    const bool stale = rc != 0 && errno == ECONNREFUSED;
    close(probe);
    return stale;
}

}  // namespace btl::platform
