#include "ipc/SharedMemNames.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLNamedObjects.h"

namespace btl::ipc {
namespace {

void RemoveSection(const std::string& name) {
    shm_unlink(NamedObjectShmName(BTLNamedKind::eSection, name.c_str()).c_str());
}

void RemoveMutex(const std::string& name) {
    shm_unlink(NamedObjectShmName(BTLNamedKind::eMutex, name.c_str()).c_str());
}

void RemoveEvent(const std::string& name) {
    unlink(NamedObjectPath(BTLNamedKind::eEvent, name.c_str()).c_str());
}

}  // namespace

void RemoveListenerNames(const std::string& endpoint) {
    RemoveSection(c_szShmSegment + endpoint);
    RemoveEvent(c_szShmRequestEvent + endpoint);
    RemoveMutex(c_szShmMutex + endpoint);
}

void RemoveConnectionNames(const std::string& connection) {
    RemoveSection(c_szShmSegment + connection);
    RemoveEvent(c_szShmClientEvent + connection);
    RemoveEvent(c_szShmServerEvent + connection);
    RemoveMutex(c_szShmMutex + connection);
    RemoveMutex(c_szShmClientAlive + connection);
    RemoveMutex(c_szShmServerAlive + connection);
}

bool ListenerHoldsSegment(int fd) {
    // A shared lock is refused only while the acceptor's exclusive lock stands; the lock goes
    // with the acceptor's descriptor, so also when its process dies.
    int rc;
    do {
        rc = flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Any other failure proves nothing: take the listener for alive.
    if (rc != 0) return true;
    flock(fd, LOCK_UN);
    return false;
}

bool HoldListSegment(int fd) {
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace btl::ipc
