#include "UserAdmin/UserConfig.h"

#include <sys/stat.h>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLPath.h"
#include "PlexaroConst/NvlConst.h"

namespace nvl::permissions::edit {
namespace {

std::string ConfigFilePath(const std::string& extension) {
    btl::BTLPath path;
    path.dir = nvlconst::GetFileLocationConfig();
    path.fname = nvlconst::GetConfigServerUserFileName();
    path.ext = extension;
    return path.Make();
}

}  // namespace

bool CUserConfig::FileStamp::operator==(const FileStamp& other) const {
    return valid == other.valid && dev == other.dev && ino == other.ino && size == other.size &&
           mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
}

CUserConfig::FileStamp CUserConfig::StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        stamp.valid = true;
        stamp.dev = st.st_dev;
        stamp.ino = st.st_ino;
        stamp.size = st.st_size;
        stamp.mtime = st.st_mtim;
    }
    return stamp;
}

CUserConfig::CUserConfig() : CUserConfig(true) {}

CUserConfig::CUserConfig(bool watchFolder) {
    clock_gettime(CLOCK_REALTIME, &m_lastLoad);
    if (watchFolder) {
        m_notifier.Create(nvlconst::GetFileLocationConfig(), false,
                          btl::FILE_NOTIFY_CHANGE_FILE_NAME);
    }
    m_userFile = ConfigFilePath(nvlconst::GetConfigServerUserFileNameExtn());
    m_lockFile = ConfigFilePath(nvlconst::GetConfigServerUserFileNameLockExtn());
}

CUserConfig::~CUserConfig() {
    if (m_pEventManager != nullptr) {
        m_pEventManager->UnregisterObject(&m_notifier);
        m_pEventManager = nullptr;
    }
}

void CUserConfig::AddUser(const std::shared_ptr<CUser>& user) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    if (!user) {
        btl::LogErr("Attempt to add null user pointer.");
        return;
    }
    m_users[user->GetName()] = user;
}

void CUserConfig::AddGroup(const std::shared_ptr<CUserGroup>& group) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    if (!group) {
        btl::LogErr("Attempt to add null usergroup pointer.");
        return;
    }
    m_userGroups[group->GetName()] = group;
}

void CUserConfig::RemoveUser(const std::shared_ptr<CUser>& user) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    if (!user) {
        btl::LogErr("Attempt to remove null user pointer.");
        return;
    }
    m_users.erase(user->GetName());
}

void CUserConfig::RemoveGroup(const std::shared_ptr<CUserGroup>& group) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    if (!group) {
        btl::LogErr("Attempt to remove null usergroup pointer.");
        return;
    }
    m_userGroups.erase(group->GetName());
}

std::shared_ptr<CUser> CUserConfig::GetUser(const std::string& name) const {
    btl::BTLCriticalSectionLock lock(m_critSect);
    auto it = m_users.find(name);
    return it != m_users.end() ? it->second : nullptr;
}

std::shared_ptr<CUserGroup> CUserConfig::GetGroup(const std::string& name) const {
    btl::BTLCriticalSectionLock lock(m_critSect);
    auto it = m_userGroups.find(name);
    return it != m_userGroups.end() ? it->second : nullptr;
}

CUserConfig::UserMap CUserConfig::GetUsers() const {
    btl::BTLCriticalSectionLock lock(m_critSect);
    return m_users;
}

CUserConfig::GroupMap CUserConfig::GetGroups() const {
    btl::BTLCriticalSectionLock lock(m_critSect);
    return m_userGroups;
}

void CUserConfig::SetEventManager(btl::BTLEventManager* manager) {
    if (manager == m_pEventManager) return;
    if (m_pEventManager != nullptr) m_pEventManager->UnregisterObject(&m_notifier);
    m_pEventManager = manager;
    if (m_pEventManager != nullptr && !m_pEventManager->RegisterObject(&m_notifier, this)) {
        btl::LogErr("Could not watch the folder of user definition file [%s]", m_userFile.c_str());
    }
}

bool CUserConfig::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object != &m_notifier) return true;
    // Re-arm first: a change made while the file is looked at below signals again.
    m_notifier.ResetChangeEvent();
    struct stat st {};
    if (::lstat(m_lockFile.c_str(), &st) == 0) return true;  // a writer is at work
    const FileStamp stamp = StampOf(m_userFile);
    if (!stamp.valid) return true;
    bool changed;
    {
        btl::BTLCriticalSectionLock lock(m_critSect);
        if (m_loadAttempted) {
            changed = !(stamp == m_lastSeen);
        } else {
            changed = stamp.mtime.tv_sec > m_lastLoad.tv_sec ||
                      (stamp.mtime.tv_sec == m_lastLoad.tv_sec &&
                       stamp.mtime.tv_nsec > m_lastLoad.tv_nsec);
        }
    }
    if (changed) ReadFile(nullptr);
    return true;
}

}  // namespace nvl::permissions::edit
