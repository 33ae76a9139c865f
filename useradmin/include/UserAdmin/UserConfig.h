#pragma once

// The user configuration: the users and user groups by name, the user file "user.xml" in the
// configuration folder with its lock file "user.lock", and the watch that loads the file again
// when another process has written it.
//
// Ownership: users and groups are shared between the configuration and its callers; a load
// replaces every object, and objects callers still hold live on outside the configuration.
//
// Threads: the map operations and the four file and text operations hold the configuration's
// recursive lock for their whole run, so any thread may call them. The watch runs on the thread
// of the event manager it is registered with. SetEventManager takes no lock.
//
// Files: user.xml and its temporary and lock files are created with mode 0600 (the hashes
// answer challenges). A failed read or write is logged at error level and reported by the
// result; a load that fails leaves the users loaded before in force. Nothing here throws on bad
// input or ends the process.
//
// The process's own configuration is the singleton (Instance / DestroyInstance). Other
// instances may be created freely, with or without the folder watch, for instance to check a
// candidate user text without touching the users that logons use. The singleton must be
// destroyed (DestroyUserConfig) before the event manager it is registered with.

#include <sys/types.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "Brantel/BTLCriticalSection.h"
#include "Brantel/BTLDirectoryChangeNotifier.h"
#include "Brantel/BTLKernelObject.h"
#include "Brantel/BTLSingleton.h"
#include "UserAdmin/User.h"

namespace btl {
class BTLEventManager;
}

namespace nvl::permissions::impl {
class CUserConfigReader;
}

namespace nvl::permissions::edit {

class CUserConfig : public btl::BTLSingleton<CUserConfig>, public btl::IBTLEventManagerSink {
public:
    using UserMap = std::map<std::string, std::shared_ptr<CUser>>;
    using GroupMap = std::map<std::string, std::shared_ptr<CUserGroup>>;

    // Empty, with the user and lock file paths in the configuration folder, watching that
    // folder for files created, deleted or renamed (not yet registered with an event manager).
    CUserConfig();
    // As above; without the folder watch when `watchFolder` is false.
    explicit CUserConfig(bool watchFolder);
    // Unregisters the watch from its event manager.
    ~CUserConfig() override;

    // Stores the object under its name, replacing one of that name. A null pointer is logged.
    void AddUser(const std::shared_ptr<CUser>& user);
    void AddGroup(const std::shared_ptr<CUserGroup>& group);
    // Removes the entry under the object's name, whichever object it holds.
    void RemoveUser(const std::shared_ptr<CUser>& user);
    void RemoveGroup(const std::shared_ptr<CUserGroup>& group);
    // The object of that exact name, or an empty pointer.
    std::shared_ptr<CUser> GetUser(const std::string& name) const;
    std::shared_ptr<CUserGroup> GetGroup(const std::string& name) const;
    // Copies of both maps, taken under the lock.
    UserMap GetUsers() const;
    GroupMap GetGroups() const;

    // Registers the folder watch with `manager` (moving it from the one before); null
    // unregisters. The manager is not owned and must outlive the registration.
    void SetEventManager(btl::BTLEventManager* manager);

    // Replaces the users and groups by the document in the file (`path`, or the user file when
    // null). true when the whole document was read; otherwise an error line and nothing changes.
    bool ReadFile(const std::string* path = nullptr);
    // As ReadFile, from a text.
    bool ReadString(const std::string& text);
    // Writes the document to `path` (or the user file) under the lock file: a temporary file
    // beside it, renamed over it. true when written; false, with an error line, when the lock
    // file is held by another writer or the file cannot be written.
    bool WriteFile(const std::string* path = nullptr);
    // The document as text (line feeds only).
    void WriteString(std::string& out) const;

    const std::string& GetUserFilePath() const { return m_userFile; }
    const std::string& GetLockFilePath() const { return m_lockFile; }

    // The folder watch fired: loads the user file when no lock file exists and the file has
    // changed since the last load. Always true.
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

private:
    friend class impl::CUserConfigReader;

    // The last-write stamp of a file, to tell a rewritten file from the one read before.
    struct FileStamp {
        bool valid = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        bool operator==(const FileStamp& other) const;
    };
    static FileStamp StampOf(const std::string& path);

    virtual void WriteXML(std::ostream& out) const;
    // Reads a document (from the file `path`, or else from `text`) into fresh maps and, when the
    // whole document was read, puts them in place of the current ones.
    bool Load(const std::string* path, const std::string* text);

    UserMap m_users;
    GroupMap m_userGroups;
    std::string m_userFile;
    std::string m_lockFile;
    btl::BTLDirectoryChangeNotifier m_notifier;
    btl::BTLEventManager* m_pEventManager = nullptr;
    mutable btl::BTLCriticalSection m_critSect;
    timespec m_lastLoad{};  // time of the last load from the user file (construction before)
    // The user file as it was at the last attempt to load it. File times come from a coarse
    // clock that can lag the time of a load, so once the file was tried, any change of its stamp
    // counts as a new file, not only a time later than the last load.
    bool m_loadAttempted = false;
    FileStamp m_lastSeen;
};

}  // namespace nvl::permissions::edit
