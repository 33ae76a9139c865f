#pragma once

// CActivityLog: one line per contributor message, in "<root>/Logs/<handler>_Activity_Current.log",
// rolled over into "<root>/Logs/<handler>_Activity_Archive.log" (replacing the previous archive)
// when a line leaves the current file longer than the maximum size. Opening empties the
// current file. A file that cannot be opened leaves the log silent; file errors are not logged.
//
// Line: "DD/MM/YYYY HH:MM:SS IPAddr=<peer> Func=<name> Param=<p> Record=<r> Values=(f=v)(f=v)"
// in local time, ended by CR LF.
//
// Threads: one thread. Owns its file.

#include <cstdint>
#include <cstdio>
#include <string>

#include "TcpInProtocol.h"

class CActivityLog {
public:
    CActivityLog() = default;
    ~CActivityLog();
    CActivityLog(const CActivityLog&) = delete;
    CActivityLog& operator=(const CActivityLog&) = delete;

    // Sets both paths below `root` (the installation root; its Logs folder is created when
    // missing) and opens the current file. The handler name's path separators become '_', so
    // the files stay inside the Logs folder. `maxSize_MB` is clamped to 0 ... 2047.
    void Open(const std::string& root, const std::string& handlerName, int32_t maxSize_MB);
    // Writes one line (taking the local time) and rolls over when needed.
    void Write(const char* function, const std::string& param, const std::string& record,
               const tcpin::TFieldList& fields, const std::string& peer);

    const std::string& GetCurrentPath() const { return m_currentPath; }
    const std::string& GetArchivePath() const { return m_archivePath; }
    int32_t GetMaxSize() const { return m_maxSize_bytes; }

private:
    std::string m_currentPath;
    std::string m_archivePath;
    int32_t m_maxSize_bytes = 0;
    std::FILE* m_file = nullptr;
    std::string m_line;
};
