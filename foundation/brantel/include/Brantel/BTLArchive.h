#pragma once

// Zip archives. CArchiveFile writes one archive entry by entry (deflate, level 9, each entry
// stamped with the local time of its file's last write) and leaves the real paths to a derived
// class. CArchiveSupport archives every file that matches a list of path patterns
// ("<folder>/<wildcard pattern>", letter case ignored, '\' read as '/') into one archive, on
// the calling thread or on a thread of its own, and reports each file and the end of the run to
// an observer that can skip files or stop the run. The classes never delete or change source
// files; a program that moves files into archives deletes them itself, after the run (or
// Close) reported success, which is only reported once the archive's directory is written.
// Nothing here throws or logs: failures are false results.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace btl {

// A directory entry offered to CArchiveSupport::MatchFile.
struct BTLFindData {
    std::string name;  // the bare name
    bool isDirectory = false;
    uint64_t size_bytes = 0;
    int64_t lastWriteTime_s = 0;  // seconds since 1970 UTC
};

// Answers of IArchiveObserver::OnBeforeArchiveFile and OnFileArchived.
inline constexpr int kArchiveFileNow = 0;  // archive it (OnBeforeArchiveFile) / go on
inline constexpr int kArchiveSkip = 1;     // any answer but 0 and 2 skips the file
inline constexpr int kArchiveStop = 2;     // stop this pattern's enumeration

// The observer of an archiving run. In an asynchronous run every call comes on the run's
// thread; the observer guards what it shares with other threads.
class IArchiveObserver {
public:
    // Before a file (full path, bare name) is archived.
    virtual int OnBeforeArchiveFile(const std::string& sourcePath, const std::string& name) = 0;
    // After a file was added to the archive.
    virtual int OnFileArchived(const std::string& sourcePath, const std::string& name) = 0;
    // The end of an asynchronous run: its result, the archiver's file count (over all its
    // runs), and its archive-path and file-path texts (both empty once a run opened an archive).
    virtual void OnArchivingComplete(bool success, int filesArchived,
                                     const std::string& archivePath,
                                     const std::string& filePath) = 0;

protected:
    ~IArchiveObserver() = default;
};

class CZip;

// The longest archive or file path the archiver takes (shorter than the system's path limit).
inline constexpr size_t kMaxArchivePath = 4095;

class CArchiveFile {
public:
    CArchiveFile();
    virtual ~CArchiveFile();
    CArchiveFile(const CArchiveFile&) = delete;
    CArchiveFile& operator=(const CArchiveFile&) = delete;

    // Creates the archive at the path CreateArchivePath(name) stores (an existing file is
    // replaced). False when an archive is open already, the path is refused or too long, or the
    // file cannot be created.
    bool OpenArchive(const std::string& name);
    // Adds the file at the path CreateFilePath(source) stores as the entry `nameInArchive`.
    // True only when the whole file went into the entry. False when no archive is open, the
    // path is refused, the file cannot be read; a path that is too long drops the open archive.
    bool AddFile(const std::string& nameInArchive, const std::string& source);
    // Closes the archive, writing its directory, and forgets both texts. False only when an
    // open archive could not be completed (its entries are then not readable).
    bool Close();

protected:
    // A derived class stores the real path of the file to add (CreateFilePath) or of the
    // archive (CreateArchivePath) in the matching text and returns true, or refuses with false.
    virtual bool CreateFilePath(const std::string& source) = 0;
    virtual bool CreateArchivePath(const std::string& name) = 0;

    std::string m_archivePath;
    std::string m_filePath;

private:
    void CleanUp();

    std::unique_ptr<CZip> m_zip;
};

class CArchiveSupport : public CArchiveFile {
public:
    // `observer` is borrowed and may be null.
    CArchiveSupport(bool async, const std::vector<std::string>& pathPatterns,
                    IArchiveObserver* observer);
    ~CArchiveSupport() override;

    // Archives into folder + fileName (the folder ends with '/': no separator is inserted).
    // Synchronous: the run's result. Asynchronous: true once the run's thread started (false
    // when it could not be started); the caller then leaves the object alone until
    // OnArchivingComplete. False at once without patterns.
    bool CreateArchive(const std::string& folder, const std::string& fileName);

    IArchiveObserver* GetObserver() const { return m_observer; }
    uint32_t GetFilesArchived() const { return m_filesArchived.load(); }
    const std::string& GetArchiveDir() const { return m_archivePath; }
    const std::string& GetArchiveFile() const { return m_filePath; }
    bool IsAsync() const { return m_async; }

protected:
    bool CreateFilePath(const std::string& source) override;
    bool CreateArchivePath(const std::string& name) override;
    // The run: every file (not folder) matching each pattern in turn, offered to MatchFile and
    // archived under its bare name. The archive itself is never added to itself.
    virtual bool DoArchiving();
    // Whether a matching entry is archived; true for every file.
    virtual bool MatchFile(BTLFindData& entry);

    // Runs DoArchiving on `object` (a CArchiveSupport) and, for an asynchronous archiver with
    // an observer, reports the end. Returns 0.
    static unsigned ArchiveThreadProc(void* object);
    // Archives one file (observer asked first, counted and reported after); false means stop
    // the pattern's enumeration.
    bool ArchiveFile(std::string& sourcePath, std::string& name);

    std::vector<std::string>::const_iterator GetPathListStartIt() const {
        return m_patterns.begin();
    }
    std::vector<std::string>::const_iterator GetPathListEndIt() const { return m_patterns.end(); }

private:
    bool m_async;
    std::atomic<uint32_t> m_filesArchived{0};
    IArchiveObserver* m_observer;
    std::vector<std::string> m_patterns;
};

}  // namespace btl
