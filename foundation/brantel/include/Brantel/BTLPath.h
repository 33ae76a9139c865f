#pragma once

// Paths and file helpers: taking paths apart and putting them together, making folders
// absolute relative to the program's own folder, testing whether files and folders exist, and
// listing the entries of a folder that match a wildcard pattern.
//
// Paths use '/' as separator; a '\' in any path handed in is read as '/'. There are no drive
// letters: `BTLPath::drive` stays empty after Split. Wildcard patterns ('*' any run of
// characters, '?' one character, "*.*" every name) match names without regard to ASCII case;
// a name without wildcards must match exactly. None of these functions throws or logs.

#include <memory>
#include <string>

namespace btl {

// A path in four parts.
class BTLPath {
public:
    // Fills the four members from `path` (absent parts become empty): `dir` runs up to and
    // including the last separator, `ext` is the rest of the name from its last '.', `fname`
    // lies between.
    void Split(const std::string& path);

    // The four members joined: `drive` as it stands, `dir` followed by '/' when it does not
    // end in one, `fname`, and `ext` with a leading '.' added when it lacks one. Empty members
    // are left out.
    const std::string Make() const;

    // Makes `path` absolute in place, relative to the current folder, with "." and ".."
    // segments resolved (without following links; the path need not exist). False, with the
    // path unchanged, when no absolute path could be formed.
    static bool Expand(std::string& path);

    // `output` becomes the absolute form of the folder `path`, ending in '/'. Leading and
    // trailing spaces are removed first; a relative path (the empty one included) is taken
    // relative to the folder of the running program, never to the current folder.
    static void GetAbsoluteDirectoryPath(std::string path, std::string& output);

    std::string drive;
    std::string dir;
    std::string fname;
    std::string ext;
};

// True when `folder` names an existing folder (a file, or a path too long for the system,
// answers false). The empty text names the current folder.
bool DirectoryExists(const std::string& folder);

// True when at least one entry matches `name` (which may hold wildcards in its last element),
// taken inside `folder` when that is not null.
bool FileExists(const std::string& name, const char* folder);

// `second` appended to `first` with one '/' between, "." and ".." resolved; an absolute
// `second` is taken alone. Empty when the result would be too long for a path.
const std::string CombinePathStrings(const std::string& first, const std::string& second);

// One search over the entries of a folder that match a pattern ("dir/*.xml"), from
// construction to destruction. Entries come in the order the file system gives them, "." and
// ".." and folders included; names carry no folder. Owns its directory stream. Not copyable;
// use on one thread.
class BTLFindFile {
public:
    explicit BTLFindFile(const std::string& pattern);
    ~BTLFindFile();
    BTLFindFile(const BTLFindFile&) = delete;
    BTLFindFile& operator=(const BTLFindFile&) = delete;

    // True with the next matching entry's name in `name`; false with `name` cleared when no
    // entry is left (then on every later call too).
    bool Find(std::string& name);

private:
    std::string m_folder;
    std::string m_namePattern;
    struct DirectoryStream;  // the open directory stream, while the search reads one
    std::unique_ptr<DirectoryStream> m_dir;
    bool m_first = true;
};

}  // namespace btl
