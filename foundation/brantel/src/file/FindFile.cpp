#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "Brantel/BTLPath.h"
#include "file/PathText.h"

namespace btl {

namespace {

void SplitPattern(const std::string& pattern, std::string& folder, std::string& name) {
    const std::string text = pathtext::ToSlashes(pattern);
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = text;
    } else {
        // The root keeps its separator; other folders lose the trailing one.
        folder.assign(text, 0, slash == 0 ? 1 : slash);
        name.assign(text, slash + 1, std::string::npos);
    }
}

}  // namespace

struct BTLFindFile::DirectoryStream {
    explicit DirectoryStream(DIR* opened) : dir(opened) {}
    ~DirectoryStream() { closedir(dir); }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    DIR* dir;
};

BTLFindFile::BTLFindFile(const std::string& pattern) {
    SplitPattern(pattern, m_folder, m_namePattern);
}

BTLFindFile::~BTLFindFile() = default;

bool BTLFindFile::Find(std::string& name) {
    name.clear();
    if (m_first) {
        m_first = false;
        if (m_namePattern.empty() || m_folder.size() + m_namePattern.size() + 1 >= PATH_MAX) {
            return false;
        }
        if (!pathtext::HasWildcards(m_namePattern)) {
            // A plain name is one entry or none.
            struct stat info;
            if (lstat(pathtext::Append(m_folder, m_namePattern).c_str(), &info) == 0) {
                name = m_namePattern;
            }
            return !name.empty();
        }
        if (DIR* dir = opendir(m_folder.empty() ? "." : m_folder.c_str())) {
            m_dir = std::make_unique<DirectoryStream>(dir);
        }
    }
    if (m_dir == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(m_dir->dir)) {
        if (pathtext::WildcardMatch(m_namePattern, entry->d_name)) {
            name = entry->d_name;
            return true;
        }
    }
    m_dir.reset();
    return false;
}

bool FileExists(const std::string& name, const char* folder) {
    const std::string path =
        folder != nullptr ? pathtext::Append(pathtext::ToSlashes(folder), pathtext::ToSlashes(name))
                          : name;
    BTLFindFile search(path);
    std::string found;
    return search.Find(found);
}

bool DirectoryExists(const std::string& folder) {
    const std::string path = folder.empty() ? "." : pathtext::ToSlashes(folder);
    if (path.size() >= PATH_MAX) {
        return false;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace btl
