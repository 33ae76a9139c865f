#include "DirectoryWatch.h"

#include <dirent.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Brantel/BTLDirectoryChangeNotifier.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"

namespace btl {

namespace {

// Filter bits that Linux reports together as one attribute change.
constexpr uint32_t kAttributeBits = FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                    FILE_NOTIFY_CHANGE_LAST_ACCESS | FILE_NOTIFY_CHANGE_CREATION |
                                    FILE_NOTIFY_CHANGE_SECURITY;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// What a file found in a folder that appeared before its watch took effect stands for.
constexpr uint32_t kUnseenFileBits = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                     FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool IsFolderEntry(const std::string& folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat st {};
    const std::string path = folder + "/" + entry.d_name;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void LogWatchFailure(const std::string& folder) {
    const std::string text = GetLastWin32ErrorString();
    LogErr("An error occurred creating change notification for [%s]: [%s]", folder.c_str(),
           text.c_str());
}

}  // namespace

DirectoryWatch::~DirectoryWatch() {
    CloseFd(m_epollFd);
    CloseFd(m_eventFd);
    CloseFd(m_inotifyFd);
}

uint32_t DirectoryWatch::FilterBitsOf(uint32_t inotifyMask) {
    uint32_t bits = 0;
    if (inotifyMask & kNameEvents) {
        bits |=
            (inotifyMask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
    }
    if (inotifyMask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        bits |= FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
    }
    if (inotifyMask & IN_ATTRIB) bits |= kAttributeBits;
    if (inotifyMask & IN_ACCESS) bits |= FILE_NOTIFY_CHANGE_LAST_ACCESS;
    return bits;
}

bool DirectoryWatch::Open(const std::string& folder, bool watchSubtree, uint32_t filter) {
    if (filter == 0) {
        errno = EINVAL;
        return false;
    }
    m_filter = filter;
    m_subtree = watchSubtree;
    m_watchMask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) {
        m_watchMask |= kNameEvents;
    }
    if (filter & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE)) {
        m_watchMask |= IN_MODIFY | IN_CLOSE_WRITE;
    }
    if (filter & kAttributeBits) m_watchMask |= IN_ATTRIB;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) m_watchMask |= IN_ACCESS;
    // Folders that appear below the watched one must be seen to be watched in their turn.
    if (watchSubtree) m_watchMask |= IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO;

    m_inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (m_inotifyFd < 0 || m_eventFd < 0 || m_epollFd < 0) return false;
    for (const int fd : {m_inotifyFd, m_eventFd}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    }

    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    m_rootWd = inotify_add_watch(m_inotifyFd, root.c_str(), m_watchMask);
    if (m_rootWd < 0) return false;
    m_folders[m_rootWd] = root;
    if (m_subtree) WatchTree(root);
    return true;
}

bool DirectoryWatch::AddWatch(const std::string& folder) {
    const int wd = inotify_add_watch(m_inotifyFd, folder.c_str(), m_watchMask | IN_DONT_FOLLOW);
    if (wd < 0) {
        // Gone again already, or replaced by a file: nothing to watch, nothing to report.
        if (errno != ENOENT && errno != ENOTDIR) LogWatchFailure(folder);
        return false;
    }
    m_folders[wd] = folder;
    return true;
}

uint32_t DirectoryWatch::WatchTree(const std::string& top) {
    uint32_t found = 0;
    std::vector<std::string> pending{top};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) continue;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (!IsFolderEntry(folder, *entry)) {
                found |= kUnseenFileBits;
                continue;
            }
            found |= FILE_NOTIFY_CHANGE_DIR_NAME;
            std::string path = folder + "/" + name;
            if (AddWatch(path)) pending.push_back(std::move(path));
        }
        closedir(dir);
    }
    return found;
}

void DirectoryWatch::ForgetTree(const std::string& folder) {
    const std::string below = folder + "/";
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it->first != m_rootWd &&
            (it->second == folder || it->second.compare(0, below.size(), below) == 0)) {
            inotify_rm_watch(m_inotifyFd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

bool DirectoryWatch::Handle(const inotify_event& event) {
    const uint32_t mask = event.mask;
    if (mask & IN_Q_OVERFLOW) {
        // Events were lost: pick up any folder that appeared meanwhile and report a change.
        if (m_subtree && m_rootWd >= 0) WatchTree(m_folders[m_rootWd]);
        return true;
    }
    if (mask & IN_IGNORED) {
        m_folders.erase(event.wd);
        if (event.wd != m_rootWd) return false;
        m_rootWd = -1;
        return true;
    }
    // A sub-folder's own removal is reported by its parent; the watched folder's is a change.
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) return event.wd == m_rootWd;

    bool match = (FilterBitsOf(mask) & m_filter) != 0;
    if (m_subtree && (mask & IN_ISDIR) && event.len > 0) {
        const auto it = m_folders.find(event.wd);
        if (it != m_folders.end()) {
            const std::string path = it->second + "/" + event.name;
            if (mask & IN_MOVED_FROM) ForgetTree(path);
            if ((mask & (IN_CREATE | IN_MOVED_TO)) && AddWatch(path)) {
                // What was made in a new folder before its watch took is reported as a change;
                // the contents of a folder moved in were not changed.
                const uint32_t unseen = WatchTree(path);
                if (mask & IN_CREATE) match = match || (unseen & m_filter) != 0;
            }
        }
    }
    return match;
}

void DirectoryWatch::SetSignal() {
    if (m_signalled) return;
    const uint64_t one = 1;
    if (write(m_eventFd, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) m_signalled = true;
}

bool DirectoryWatch::TakeChanges() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(m_inotifyFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t pos = 0; pos + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            if (Handle(*event)) SetSignal();
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return m_signalled;
}

bool DirectoryWatch::Reset() {
    if (!m_signalled) return true;
    uint64_t count = 0;
    if (read(m_eventFd, &count, sizeof count) < 0 && errno != EAGAIN) return false;
    m_signalled = false;
    return true;
}

}  // namespace btl
