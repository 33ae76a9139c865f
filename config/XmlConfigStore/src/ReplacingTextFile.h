#pragma once

// CReplacingTextFile: writes a text file that replaces the file of that name only once it is
// complete. The text goes to a new temporary file in the target's folder; Commit() flushes
// and syncs it and renames it over the target, so a crash, a full disk or a size limit leaves
// the previous file whole. Each line feed written reaches the file as a carriage return and a
// line feed (the files are kept in the Windows text form). Owns its descriptor; one thread.

#include <string>
#include <string_view>

class CReplacingTextFile {
public:
    CReplacingTextFile() = default;
    ~CReplacingTextFile();  // abandons an uncommitted file
    CReplacingTextFile(const CReplacingTextFile&) = delete;
    CReplacingTextFile& operator=(const CReplacingTextFile&) = delete;

    // Creates the temporary file beside `path`; false (and logged) when it cannot be created.
    bool Open(const std::string& path);
    // Appends text, turning each line feed into CR LF. Failures are remembered, not thrown.
    void Write(std::string_view text);
    void Write(char c);
    // True while the file is open and every write so far succeeded.
    bool Good() const { return m_fd >= 0 && !m_failed; }
    // Flushes, syncs and renames over the target; false (temporary file removed, target
    // untouched, failure logged) when any step, or any earlier write, failed.
    bool Commit();
    // Closes and removes the temporary file; the target is untouched.
    void Abandon();

private:
    void Flush();

    int m_fd = -1;
    bool m_failed = false;
    std::string m_target;
    std::string m_temp;
    std::string m_buffer;
};
