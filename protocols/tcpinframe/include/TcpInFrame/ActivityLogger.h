#pragma once

// The activity log of a TC2I handler: every successfully applied command, with the client's
// address, goes to "<base>/Logs/<handler>_Activity_Current.log"; past the maximum size the
// file becomes "<handler>_Activity_Archive.log" (one previous generation) and a new current
// file starts. Opening empties an existing current file. The base folder is the installation
// root. A handler name is made a plain file name (path separators become '_'), so the files
// stay inside Logs/.
//
// Thread: the handler's event-loop thread. File errors are not logged: a failed file writes
// nothing until the next successful reopen.

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

#include "PlexaroTcpInEngine/TcpiEngine.h"

namespace tcpi {

class CActivityLogger : public IActivityLogging {
public:
    // Largest maximum size: what a signed 32-bit byte count holds.
    static constexpr int64_t kMaxSize_bytes = 2047LL << 20;

    CActivityLogger() = default;
    ~CActivityLogger() override;
    CActivityLogger(const CActivityLogger&) = delete;
    CActivityLogger& operator=(const CActivityLogger&) = delete;

    // Opens the current file under the installation root; `maxBytes` is clamped to
    // 0..kMaxSize_bytes.
    void Initialize(const std::string& handlerName, int64_t maxBytes);
    // As above with an explicit base folder.
    void Initialize(const std::string& baseFolder, const std::string& handlerName,
                    int64_t maxBytes);

    void WriteActivity(const std::list<std::string>& lines, const std::string& address) override;

    const std::string& GetCurrentPath() const { return m_currentPath; }
    const std::string& GetArchivePath() const { return m_archivePath; }

private:
    void Flush();
    void Open();

    std::string m_currentPath;
    std::string m_archivePath;
    int64_t m_max_bytes = 0;
    std::FILE* m_file = nullptr;
    std::string m_entry;
};

}  // namespace tcpi
