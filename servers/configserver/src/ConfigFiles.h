#pragma once

// The files of the active configuration: the active file, its archive copies and the archive
// comments file, all below the configuration folder. Every read and write of a configuration
// file goes through the XML configuration store with the handler class lookup. Used on the
// active configuration's thread only; failures are logged and reported by the results.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nvlcfg {
class CConfig;
}

class CConfigFiles {
public:
    // `configFolder` ends with '/'; the archive folder is its "archive" sub-folder.
    explicit CConfigFiles(const std::string& configFolder);

    // Reads the active file. A missing file is created empty; a file that cannot be used is
    // set aside and replaced by an empty one. Null when neither works, and (the file left as
    // it is) when it names a handler class that no plug-in defines.
    std::unique_ptr<nvlcfg::CConfig> LoadActiveFile(const std::string& path);
    bool CreateEmptyActiveFile(const std::string& path);
    // Renames the file to its "Invalid_Config_..." name (same folder and extension) and
    // writes a new empty file in its place.
    bool RenameInvalidFile(const std::string& path);
    // Writes the configuration (nothing to write when null); false on failure.
    bool Persist(nvlcfg::CConfig* config, const std::string& path);
    // Writes an archive copy named by the current time in seconds since 1970 (the next free
    // number when a copy of this second exists) and appends its comment. Returns the name.
    std::string Archive(nvlcfg::CConfig* config, const std::string& comment);

    void AppendComment(const std::string& name, const std::string& comment);
    // Name to comment; a name keeps its first comment. With `convert`, the stored 0xAC bytes
    // come back as line feeds.
    void ReadComments(std::map<std::string, std::string>& comments, bool convert) const;
    // Drops the comments whose archive copy no longer exists.
    void PruneComments();

    const std::string& GetArchiveFolder() const { return archiveFolder_; }
    const std::string& GetCommentsFile() const { return commentsFile_; }

private:
    std::string archiveFolder_;  // ends with '/'
    std::string commentsFile_;
};

// True when a file name sent by a client is one plain name: not empty, no separator, not "."
// or "..", no "..". Only such names may be joined to the archive folder.
bool IsPlainFileName(const std::string& name);

// The set-aside name for a file that could not be used, from a UTC time (seconds since 1970).
std::string InvalidFileName(int64_t utcSeconds);
