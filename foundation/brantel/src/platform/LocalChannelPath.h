#pragma once

// Where local channels listen: socket files in the installation's private run folder.

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <string>

namespace btl::platform {

// The run folder: $PLEXARO_RUN when set and not empty, else <installation root>/run.
std::string LxRunFolder();

// Creates `folder` (mode 0700, missing parents too) unless it exists as a folder. false with
// errno set when it cannot.
bool EnsureLxRunFolder(const std::string& folder);

// "BTL_LX.<host>.<port>", with '/' and '%' written as %2F and %25.
std::string LxSocketName(const std::string& host, const std::string& port);

// The socket address of `name` in `folder`. A path longer than sun_path allows is reached
// through /proc/self/fd/N of a descriptor on the folder, which the object keeps open.
class UnixSocketAddress {
public:
    UnixSocketAddress(const std::string& folder, const std::string& name);
    ~UnixSocketAddress();
    UnixSocketAddress(const UnixSocketAddress&) = delete;
    UnixSocketAddress& operator=(const UnixSocketAddress&) = delete;

    // false (errno saved in Error()) when no address could be formed.
    bool IsValid() const { return length_ != 0; }
    int Error() const { return error_; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t Length() const { return length_; }

private:
    sockaddr_un address_{};
    socklen_t length_ = 0;
    int folderFd_ = -1;
    int error_ = 0;
};

// The user of the process at the other end of a connected AF_UNIX socket. false with errno.
bool PeerUid(int socket, uid_t& uid);

// Whether a socket file at `address` is left over: nobody accepts connections on it.
bool IsStaleSocket(const UnixSocketAddress& address);

}  // namespace btl::platform
