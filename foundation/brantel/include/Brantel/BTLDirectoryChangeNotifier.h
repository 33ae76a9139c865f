#pragma once

// Directory change watching: a kernel object that becomes signalled when something changes in
// a folder (and, on request, in its sub-folders), so that an event loop can react to new or
// rewritten files without polling.
//
// Use: construct, Create, register with an event manager together with a sink; in the sink,
// call ResetChangeEvent first and then look at the files. The signal stays set until
// ResetChangeEvent; a change that happens between the signal and ResetChangeEvent signals
// again right after it, so no change goes unseen. To stop, unregister the notifier and delete
// it (or hand it to the event manager's deferred deletion).
//
// Only changes of the kinds in the filter signal. Linux reports no separate time stamps: a
// change of attributes or times (touch, chmod, chown) counts for every filter bit about
// attributes, times or security. Sub-folders that appear later are watched as they appear;
// what was created inside a new one before its watch took effect still signals (the contents
// of a folder moved in do not: they did not change). Symbolic links to folders are not
// followed below the watched folder.
//
// Used on the thread of the event manager it is registered with; not copyable; no lock.

#include <cstdint>
#include <memory>
#include <string>

#include "Brantel/BTLDeferDelete.h"
#include "Brantel/BTLKernelObject.h"

namespace btl {

// Notification filter bits, with the values Windows gives them.
inline constexpr uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;  // files created, deleted, renamed
inline constexpr uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;  // folders created, deleted, renamed
inline constexpr uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_SIZE = 0x008;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;  // files written
inline constexpr uint32_t FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_CREATION = 0x040;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_SECURITY = 0x100;

class DirectoryWatch;

class BTLDirectoryChangeNotifier : public IBTLKernelObject, public IDeferDelete {
public:
    // Not watching.
    BTLDirectoryChangeNotifier();
    // Closes the watch when one is held.
    ~BTLDirectoryChangeNotifier() override;
    BTLDirectoryChangeNotifier(const BTLDirectoryChangeNotifier&) = delete;
    BTLDirectoryChangeNotifier& operator=(const BTLDirectoryChangeNotifier&) = delete;

    // Starts watching `folder` ('\' read as '/') for the changes of `notifyFilter`
    // (FILE_NOTIFY_CHANGE_* bits), in its sub-folders too when `watchSubtree`; a watch held
    // before is closed first. On failure logs "An error occurred creating change notification
    // for [<folder>]: [<system text>]" and stays without a handle; nothing is thrown. true when
    // watching.
    bool Create(const std::string& folder, bool watchSubtree, uint32_t notifyFilter);

    // true while a watch is held.
    bool IsOK() const;
    // The descriptor an event manager waits on; kInvalidHandle when not watching.
    HANDLE GetHandle() const override;
    // Takes the changes that have come in; signalled when one of them is of the filter's kinds
    // (or an earlier one is not yet reset).
    BTLSignalState ConsumeSignal() const override;

    // Re-arms after a signal. false when not watching or re-arming failed.
    bool ResetChangeEvent();
    // Stops watching and forgets the handle. Nothing when not watching.
    void Close();

private:
    std::unique_ptr<DirectoryWatch> m_watch;
};

}  // namespace btl
