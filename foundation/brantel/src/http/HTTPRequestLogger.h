#pragma once

// The request log of the embedded HTTP server: one line per request, rolled over to a backup
// file at a maximum size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Brantel/BTLHTTPServer.h"

namespace btl {

class BTLHTTPServer::CRequestLogger {
public:
    // `maxSizeMB` 0 logs an error and uses 50. The backup path is `path` with its extension
    // replaced by "bak".
    CRequestLogger(const std::string& path, size_t maxSizeMB);
    ~CRequestLogger();
    CRequestLogger(const CRequestLogger&) = delete;
    CRequestLogger& operator=(const CRequestLogger&) = delete;

    // Opens (creating) the log for appending; false when it cannot be opened.
    bool Open();

    // Appends "<address> <user> [hh:mm:ss.mmm dd/mm/yyyy] "<target>" <status> <bytes>" and
    // CR LF, in local time; the user is the decoded credentials up to their first ':' ("-"
    // when there is none). Then rolls over when the file has reached the maximum size. Does
    // nothing while the file is not open.
    void Log(const std::string& remoteAddress, const std::string& credentials,
             const std::string& target, int status, uint64_t bytesWritten);

    const std::string& GetBackupPath() const { return m_backupPath; }
    uint64_t GetMaxSizeBytes() const { return m_maxSizeBytes; }

private:
    void RollOver();

    std::string m_path;
    std::string m_backupPath;
    int m_fd = -1;
    uint64_t m_maxSizeBytes;
};

}  // namespace btl
