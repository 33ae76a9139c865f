#pragma once

// A scripted Configuration Tool for tests: connects to the server's GUI address over a real
// socket on a thread of its own, speaks the editor link through the editor codec, and keeps
// every answer it receives in arrival order. Every member may be called from the test's thread.

#include <PlexaroCore/ConfigEditorCodecs.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cfgsrvtest {

struct EditorAnswer {
    enum Kind {
        UpdateSuccess,
        Failure,
        Details,
        ApplySuccess,
        Challenge,
        LogonSuccess,
        ArchiveList,
        LockReleased,
        Cancelled,
        OtherUserEdit,
        Other,
    };
    Kind kind = Other;
    int32_t requestId = 0;
    int32_t code = 0;
    std::string text;  // failure text, version, challenge or user
    std::string salt;  // challenge only
    std::string xact;  // configuration details: the transaction as text
    std::vector<std::pair<std::string, std::string>> files;  // archive list
};

class EditorPeer {
public:
    // Connects at once (waits for the outcome); throws std::runtime_error when it cannot.
    explicit EditorPeer(const std::string& address);
    ~EditorPeer();
    EditorPeer(const EditorPeer&) = delete;
    EditorPeer& operator=(const EditorPeer&) = delete;

    // Runs `request` on the peer's thread with its codec and returns what it returns (the
    // request ID).
    int32_t Send(const std::function<int32_t(nvlcfg::CConfigEditorCodec&)>& request);

    // Logs on as `user`, answering the challenge from the user's hash in this process's user
    // configuration. True on success.
    bool Logon(const std::string& user);

    // The first answer to `requestId` (WaitForKind: of `kind`), waiting at most `timeout`;
    // null when none came. The answer stays valid while the peer lives.
    const EditorAnswer* WaitFor(int32_t requestId,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));
    const EditorAnswer* WaitForKind(EditorAnswer::Kind kind,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    size_t AnswerCount() const;
    bool IsClosed() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cfgsrvtest
