// Purging a persistence file that cannot be trusted: a copy goes into a zip archive beside it,
// old archives make room when the volume runs short, then the file goes.
#include <Brantel/BTLArchive.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMemoryMappedFile.h>
#include <PlexaroConst/NvlConst.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "HandlerFrame/InputHandlerPersistTable.h"
#include "HandlerFrame/PersistFileFormat.h"

namespace nvlhand::ihpersist {

namespace fs = std::filesystem;

namespace {

// Copies `from` to `to`, which must not exist yet. 0 or the errno of the failure.
int CopyExclusive(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    std::vector<char> buffer(1 << 16);
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (err) break;
    }
    if (::close(out) != 0 && err == 0) err = errno;
    ::close(in);
    if (err) ::unlink(to.c_str());
    return err;
}

// Whole per cent of the volume free for the caller, or -1 when it cannot be read.
int FreePercent(const std::string& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0 || st.f_blocks == 0) return -1;
    return static_cast<int>(static_cast<unsigned long long>(st.f_bavail) * 100ull /
                            static_cast<unsigned long long>(st.f_blocks));
}

// Creation time where the file system reports one, else the last change of contents.
std::int64_t CreationTimeNs(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    return 0;
}

void FreeSpaceForArchives(const std::string& archiveFolder, const std::string& keep) {
    const std::string& cache = nvlconst::GetFileLocationCache();
    int percent = FreePercent(cache);
    if (percent < 0) {
        btl::LogErr("Unable to determine amount of free space available on the Plexaro volume!");
        return;
    }
    if (percent >= 20) {
        btl::LogDbg(
            "The free space on volume [%s] is [%u%%], no archiving of old persistence file "
            "backups is required.",
            cache.c_str(), static_cast<unsigned>(percent));
        return;
    }
    struct SArchive {
        std::int64_t created;
        std::string path;
    };
    std::vector<SArchive> archives;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(archiveFolder, ec)) {
        if (entry.is_directory(ec) || entry.path().extension() != ".zip") continue;
        archives.push_back({CreationTimeNs(entry.path().string()), entry.path().string()});
    }
    std::stable_sort(archives.begin(), archives.end(),
                     [](const SArchive& a, const SArchive& b) { return a.created < b.created; });
    btl::LogDbg("Found [%u] archived files within the handler cache directory",
                static_cast<unsigned>(archives.size()));
    unsigned deleted = 0;
    for (const SArchive& archive : archives) {
        if (archive.path != keep) {
            if (::unlink(archive.path.c_str()) == 0) {
                btl::LogDbg("Deleted archived corrupted persistence file [%s] to free up space.",
                            archive.path.c_str());
                ++deleted;
            } else {
                btl::LogErr("Unable to delete file [%s], error code [%u]!", archive.path.c_str(),
                            static_cast<unsigned>(errno));
            }
        }
        percent = FreePercent(cache);
        if (percent < 0 || percent >= 20) break;
    }
    if (deleted > 0)
        btl::LogInfo("[%u] archived corrupted persistence files deleted in order to free space.",
                     deleted);
}

}  // namespace

void CInputHandlerPersistTable::PurgeCorruptFile(bool continueAfterPurge) {
    btl::LogErr(
        "The persistence file has been corrupted and to ensure consistency it will be "
        "purged.");
    const fs::path path(m_path);
    const std::string folder = path.parent_path().string() + "/";
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char backupName[512];
    std::snprintf(backupName, sizeof backupName, "%s_CORRUPT_%d-%d-%d_%d-%d-%d",
                  path.stem().string().c_str(), utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    const std::string copyPath = folder + backupName + path.extension().string();
    const std::string archiveName = std::string(backupName) + ".zip";
    const std::string archivePath = folder + archiveName;

    // The copy is taken from what the mapping holds now.
    if (m_file) m_file->FlushAll();
    bool archived = false;
    const int copyError = CopyExclusive(m_path, copyPath);
    if (copyError == 0) {
        btl::CArchiveSupport archive(false, {copyPath}, nullptr);
        archived = archive.CreateArchive(folder, archiveName);
        archived = archive.Close() && archived;
        if (archived)
            btl::LogInfo("The current persistence file %s been preserved in [%s].", "has",
                         copyPath.c_str());
        else
            btl::LogErr("The current persistence file %s been preserved in [%s].", "has not",
                        copyPath.c_str());
    } else {
        btl::LogWarn("Unable to create a backup of the persistence file! Error code [%u]",
                     static_cast<unsigned>(copyError));
    }

    FreeSpaceForArchives(folder, archived ? archivePath : std::string());

    if (m_file) {
        m_file->Close();
        m_file.reset();
        m_base = nullptr;
    }
    m_pending.clear();
    m_state = eNone;

    bool fileGone = false;
    if (!archived && copyError != 0) {
        // No copy exists: keep the data aside under the backup name rather than lose it.
        fileGone = ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, copyPath.c_str(),
                               RENAME_NOREPLACE) == 0;
    }
    if (!fileGone && ::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
        btl::LogAbort(
            "The handler encountered a corrupted persistence file but was unable to purge "
            "the data it contains, please remove the persistence file [%s] and restart "
            "the handler.",
            m_path.c_str());
        return;
    }
    // Without an archive the copy is the only backup: it stays.
    if (archived && copyError == 0 && ::unlink(copyPath.c_str()) != 0) {
        btl::LogErr(
            "The handler was unable to clear up the temporary copy of the persistence file "
            "it created. Please remove [%s] manually.",
            copyPath.c_str());
    }
    if (!continueAfterPurge) {
        btl::LogAbort(
            "The handler encountered a corrupted persistence file. The persisted data has "
            "been purged.");
    }
}

}  // namespace nvlhand::ihpersist
