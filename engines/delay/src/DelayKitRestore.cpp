// Initialise: the persistence folder, and the restore of the files an earlier run left there.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLPath.h"
#include "DelayDataFile.h"
#include "DelayKit/DelayKit.h"

namespace nvl::delayengine {

namespace {

// The absolute folder without its trailing '/' (the root stays "/").
std::string AbsoluteFolder(const std::string& folder) {
    std::string absolute;
    btl::BTLPath::GetAbsoluteDirectoryPath(folder, absolute);
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

std::string SeriesPattern(const std::string& prefix) {
    return prefix + "*." + CDelayKit::kFileExtension;
}

// Whether `name` is a file of this prefix's series: the prefix as written, then only the
// digits of the creation time. The wildcard search ignores case and takes any middle, so
// without this an engine whose prefix begins another's ("Px" and "Px1_") would take, and
// release as its own, the other engine's files.
bool IsSeriesFile(const std::string& name, const std::string& prefix) {
    const std::string extension = std::string(".") + CDelayKit::kFileExtension;
    if (name.size() <= prefix.size() + extension.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t end = name.size() - extension.size();
    for (size_t i = prefix.size(); i < end; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool HasSeriesFile(const std::string& folder, const std::string& prefix) {
    btl::BTLFindFile find(folder + "/" + SeriesPattern(prefix));
    std::string name;
    while (find.Find(name))
        if (IsSeriesFile(name, prefix)) return true;
    return false;
}

}  // namespace

bool CDelayKit::PersistedDelayDataPossible(const std::string& folder, const std::string& prefix) {
    const std::string absolute = AbsoluteFolder(folder);
    return btl::DirectoryExists(absolute) && HasSeriesFile(absolute, prefix);
}

bool CDelayKit::Initialise(const std::string& folder, const std::string& prefix,
                           IDelayKitCallback* callback) {
    // The prefix becomes part of file names: it must not lead out of the folder.
    if (prefix.find_first_of("/\\") != std::string::npos || prefix == "." || prefix == "..") {
        btl::LogErr("Invalid delay data file prefix [%s] for folder [%s].", prefix.c_str(),
                    folder.c_str());
        return false;
    }
    m_folder = AbsoluteFolder(folder);
    m_prefix = prefix;
    m_callback = callback;

    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (!btl::DirectoryExists(m_folder)) {
        btl::LogFatal("Unable to create delay data persistence folder [%s].", folder.c_str());
        return false;
    }
    RestoreFiles();
    return true;
}

void CDelayKit::RestoreFiles() {
    bool matched = false;
    size_t active = 0;
    btl::BTLFindFile find(m_folder + "/" + SeriesPattern(m_prefix));
    std::string name;
    while (find.Find(name)) {
        if (!IsSeriesFile(name, m_prefix)) continue;
        matched = true;
        const std::string path = m_folder + "/" + name;
        auto file = std::make_unique<CDelayDataFile>(*m_clock);
        switch (file->Open(path)) {
            case OpenOk:
                if (file->IsActive()) ++active;
                m_files.push_back(std::move(file));
                break;
            case OpenDamaged:
                file.reset();
                m_filesToDelete.push_back(path);
                break;
            case OpenFailed:
            case OpenRejected:
                break;
        }
    }

    std::stable_sort(m_files.begin(), m_files.end(), [](const auto& a, const auto& b) {
        return a->GetCreationTime() < b->GetCreationTime();
    });

    if (active > 1) {
        // Only one file can have been taken new items last. Deleting the others would lose
        // what they hold, so all are kept and released in order, and only the newest one
        // takes new items.
        btl::LogErr(
            "Found more than 1 active file while reading delay data files - all are kept and "
            "only the newest is appended to");
        CloseAllButNewestActive();
    }

    // A closed file with nothing pending can never release again, so no tick would ever
    // delete it (a stop between the last release and the deletion leaves such a file).
    for (size_t i = 0; i < m_files.size();) {
        if (!m_files[i]->IsActive() && m_files[i]->GetPendingCount() == 0) {
            GiveUp(i);
            continue;
        }
        ++i;
    }

    if (matched) Cleanup();
}

void CDelayKit::CloseAllButNewestActive() {
    bool newestSeen = false;
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
        if (!(*it)->IsActive()) continue;
        if (newestSeen) (*it)->CloseForAppend();
        newestSeen = true;
    }
}

void CDelayKit::Cleanup() {
    std::vector<std::string> kept;
    for (const std::string& path : m_filesToDelete) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            btl::LogErr("Unable to delete delay data file [%s]: %s", path.c_str(),
                        std::strerror(errno));
            kept.push_back(path);
        }
        btl::LogMsg("Deleted delay data file [%s].", path.c_str());
    }
    m_filesToDelete.clear();
    // Only files whose names are gone are discarded: a crash before this point, or a file
    // that could not be deleted, leaves a whole file behind.
    for (auto& file : m_givenUp) {
        if (std::find(kept.begin(), kept.end(), file->GetPath()) == kept.end()) file->Discard();
    }
    m_givenUp.clear();
}

}  // namespace nvl::delayengine
