#pragma once

// The Linux side of directory change watching: an inotify instance over a folder (and its
// sub-folders), whose events are matched against the notification filter, and a sticky signal
// that stays set until it is reset. The handle is a private epoll set over the inotify
// descriptor and the signal's eventfd: it is ready while events wait to be matched or while
// the signal is set.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Brantel/BTLKernelObject.h"

struct inotify_event;

namespace btl {

class DirectoryWatch {
public:
    DirectoryWatch() = default;
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Starts watching. false with errno set when the folder itself cannot be watched; a
    // sub-folder that cannot be watched is logged and left out.
    bool Open(const std::string& folder, bool watchSubtree, uint32_t filter);

    HANDLE GetHandle() const { return m_epollFd; }

    // Reads every waiting event, follows the folder tree, and sets the signal when an event is
    // of the filter's kinds. Returns whether the signal is set.
    bool TakeChanges();

    // Clears the signal; false when that failed.
    bool Reset();

    // The filter bits a set of inotify event bits stands for.
    static uint32_t FilterBitsOf(uint32_t inotifyMask);

private:
    // Watches `folder` and, with sub-folders on, every folder below it. Returns the filter bits
    // of the entries it found below `folder` (what was created before the watches took).
    uint32_t WatchTree(const std::string& folder);
    bool AddWatch(const std::string& folder);
    void ForgetTree(const std::string& folder);
    bool Handle(const inotify_event& event);
    void SetSignal();

    int m_inotifyFd = -1;
    int m_eventFd = -1;
    int m_epollFd = -1;
    int m_rootWd = -1;
    uint32_t m_filter = 0;
    uint32_t m_watchMask = 0;
    bool m_subtree = false;
    bool m_signalled = false;
    std::unordered_map<int, std::string> m_folders;  // watch descriptor -> folder path
};

}  // namespace btl
