#include "platform/RegistryStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "platform/RegistryText.h"

namespace btl::platform {

namespace {

// A hive file larger than this is not a registry someone wrote by hand or through this store.
constexpr off_t kMaxHiveBytes = 64 * 1024 * 1024;

std::string ErrnoText(int code) {
    return std::strerror(code);
}

// An flock held on a hive's lock file for the lifetime of the object.
class HiveLock {
public:
    // Exclusive locks create the lock file (and the registry folder); a shared lock on a
    // folder the caller cannot write is simply not taken: renames keep readers safe anyway.
    HiveLock(const std::string& path, bool exclusive) {
        const int flags = O_RDWR | O_CLOEXEC | (exclusive ? O_CREAT : 0);
        fd_ = ::open(path.c_str(), flags, 0600);
        if (fd_ < 0 && !exclusive) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t MtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

struct timespec TimespecOf(int64_t ns) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}

void EnsureDirectory(const std::string& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return;
    const std::filesystem::path path(dir);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // The registry may hold settings that are nobody else's business.
    ::mkdir(dir.c_str(), 0700);
}

}  // namespace

std::string RegistryDirectory() {
    const char* dir = std::getenv("PLEXARO_REGISTRY");
    if (dir != nullptr && *dir != '\0') return dir;
    // The installation root is $PLEXARO_HOME when set, else the parent of the program's folder.
    return std::string(GetInstallRootPath()) + "/registry";
}

RegistryHive& RegistryHive::For(RegHive hive) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<RegistryHive>> hives;
    const bool machine = hive == RegHive::LocalMachine;
    const std::string path = RegistryDirectory() + (machine ? "/HKLM.reg" : "/HKCU.reg");
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = hives[path];
    if (!slot) {
        slot = std::make_unique<RegistryHive>(path,
                                              machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
    }
    return *slot;
}

RegistryHive::RegistryHive(std::string path, std::string title)
    : path_(std::move(path)), title_(std::move(title)) {}

RegistryHive::Stamp RegistryHive::StampOf(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, MtimeNs(st)};
}

void RegistryHive::Read(const std::function<void(const RegKeyNode& root)>& reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh(false);
    reader(*root_);
}

void RegistryHive::Modify(const std::function<bool(RegKeyNode& root)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    EnsureDirectory(std::filesystem::path(path_).parent_path().string());
    HiveLock fileLock(LockPath(), true);
    if (!fileLock.Held()) {
        throw RegStoreWriteError{"cannot lock " + LockPath() + ": " + ErrnoText(fileLock.Error())};
    }
    Refresh(true);
    if (!readable_) throw RegStoreWriteError{"the file could not be read"};
    bool changed = false;
    try {
        changed = change(*root_);
        if (changed) Store();
    } catch (...) {
        loaded_ = false;  // the tree may be half changed: read the file again next time
        throw;
    }
}

void RegistryHive::Refresh(bool haveLock) {
    struct stat st {};
    Stamp now;  // a missing file has the empty stamp
    if (::stat(path_.c_str(), &st) == 0) {
        now = StampOf(st);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        now.size = -2;  // unknown: load, which reports the error
    }
    if (loaded_ && root_ && now == stamp_) return;
    if (haveLock) {
        Load();
    } else {
        HiveLock fileLock(LockPath(), false);
        Load();
    }
}

void RegistryHive::Load() {
    root_ = std::make_unique<RegKeyNode>(std::string());
    stamp_ = Stamp{};
    loaded_ = true;
    readable_ = true;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        readable_ = false;
        btl::LogErr("Registry store [%s] cannot be read: %s", path_.c_str(),
                    ErrnoText(errno).c_str());
        return;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size <= kMaxHiveBytes;
    if (ok) {
        stamp_ = StampOf(st);
        text.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n == 0) {
                errno = EIO;  // the file shrank while being read: an editor is writing it
                ok = false;
            } else if (errno != EINTR) {
                ok = false;
            }
        }
    }
    const int readErrno = errno;
    ::close(fd);
    if (!ok) {
        readable_ = false;
        btl::LogErr("Registry store [%s] cannot be read: %s", path_.c_str(),
                    st.st_size > kMaxHiveBytes ? "file too large" : ErrnoText(readErrno).c_str());
        return;
    }
    std::vector<RegTextIssue> issues;
    root_ = ParseHiveText(text, &issues);
    for (const RegTextIssue& issue : issues) {
        btl::LogWarn("Registry store [%s] line %d not understood, kept as it stands: %s",
                     path_.c_str(), issue.line, issue.text.c_str());
    }
}

void RegistryHive::Store() {
    const std::filesystem::path target(path_);
    const std::string dir = target.parent_path().string();
    const std::string temp = dir + "/." + target.filename().string() + ".tmp";
    const std::string text = FormatHiveText(*root_, title_);

    struct stat old {};
    const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw RegStoreWriteError{"cannot create " + temp + ": " + ErrnoText(errno)};
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    struct stat st {};
    if (ok) ok = ::fstat(fd, &st) == 0;
    // Every version of the file gets a later modification time than the one before, so that
    // the (inode, size, time) stamp of a cached tree never matches a newer file.
    if (ok && stamp_.mtimeNs >= 0 && MtimeNs(st) <= stamp_.mtimeNs) {
        for (int64_t step : {int64_t{1}, int64_t{1000000000}}) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, TimespecOf(stamp_.mtimeNs + step)};
            ok = ::futimens(fd, times) == 0 && ::fstat(fd, &st) == 0;
            if (!ok || MtimeNs(st) > stamp_.mtimeNs) break;
        }
    }
    const int writeErrno = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        const int code = ok ? errno : writeErrno;
        ::unlink(temp.c_str());
        throw RegStoreWriteError{"cannot write " + path_ + ": " + ErrnoText(code)};
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    stamp_ = StampOf(st);
}

}  // namespace btl::platform
