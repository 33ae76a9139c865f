#pragma once

// The Configuration Tools' links to the Configuration Server. Each accepted link gets a
// CConfigServerConnection: the gate in front of the configuration threads. It runs the
// challenge-and-response logon, then checks for every request that this server is the active
// one, that the user has logged on and that the user holds the right the request needs, and
// posts one work item per accepted request to the active or the editable configuration. The
// thread that handles the item answers through the connection's codec; the connection itself
// sends only the logon messages and the refusals of its own checks.
//
// Threads: every sink operation runs on the server's thread. NotifyOtherEditors may be called
// from any thread.

#include <PlexaroCore/ConfigEditorCodecs.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "MessageServer.h"
#include "WorkItem.h"

namespace nvl::permissions {
class CAuthenticationToken;
}
class CConfigServerConnections;

class CConfigServerConnection : public nvlcfg::TClientConnection<nvlcfg::CConfigServerCodec>,
                                public nvlcfg::IConfigServerSink {
public:
    // At most this many logon challenges wait for their response on one connection; a newer
    // one pushes out the oldest.
    static constexpr size_t c_maxPendingChallenges = 8;

    // `io` is owned from now on; `server` (may be null in tests) learns of the connection for
    // the other-user notices.
    CConfigServerConnection(btl::IBTLIpcIO* io, CConfigServerConnections* server);
    ~CConfigServerConnection() override;

    void OnGuiLogon(int32_t requestId, const std::string& user) override;
    void OnLogonResponse(int32_t requestId, int32_t challengeRequestId, const std::string& user,
                         const std::string& response) override;
    void OnReplaceConfiguration(int32_t requestId, std::unique_ptr<nvlcfg::CConfigXact>& xact,
                                bool discardScheduled, int64_t applyTime,
                                const std::string& description) override;
    void OnSubmitConfigChanges(int32_t requestId, const std::string& version,
                               std::unique_ptr<nvlcfg::CConfigXact>& xact, bool discardScheduled,
                               int64_t applyTime, const std::string& description) override;
    void OnRequestConfiguration(int32_t requestId, bool active, bool forEdit,
                                bool ignoreScheduled) override;
    void OnRequestNamedConfiguration(int32_t requestId, const std::string& name) override;
    void OnApplyConfiguration(int32_t requestId, const int64_t& applyTime) override;
    void OnReleaseLock(int32_t requestId, bool takeOwnership) override;
    void OnRequestArchiveList(int32_t requestId) override;
    void OnCancelScheduledConfiguration(int32_t requestId) override;
    void OnRequestFtolSettings(int32_t requestId) override;
    void OnSendFtolSettings(int32_t requestId, bool faultTolerant, bool primary,
                            const std::string& localServer, const std::string& partnerServer,
                            int32_t timeout_s) override;
    void OnUpdatePassword(int32_t requestId, const std::string& user, const std::string& salt,
                          const std::string& hash, const std::string& expiry,
                          const bool& passwordManagement) override;
    void OnUpdateSecuritySettings(int32_t requestId, const std::string& settings) override;
    void OnRequestConfigChangeDetails(int32_t requestId,
                                      std::unique_ptr<nvlcfg::CConfigXact>& xact) override;
    void OnClosed() override;

    // Any thread.
    bool IsLoggedOn() const { return loggedOn_.load() != 0; }
    size_t PendingChallengeCount() const { return pendingChallenges_.size(); }

private:
    // The gate: active (when `needsActive`), logged on, and (when `right` >= 0) the right.
    bool Admit(int32_t requestId, const char* method, bool needsActive, int32_t right);
    bool CheckActive(int32_t requestId);
    bool CheckLoggedOn(int32_t requestId, const char* method);
    bool CheckRight(int32_t requestId, int32_t right);
    bool HasRight(int32_t right) const;
    void Refuse(int32_t requestId, int32_t code, const std::string& text);
    void RejectLogon(int32_t requestId, const std::string& user);
    static void PostToActive(std::unique_ptr<IWorkItem> item);
    static void PostToEditable(std::unique_ptr<IWorkItem> item);

    CConfigServerConnections* server_;
    std::atomic<int32_t> loggedOn_{0};
    std::string user_;
    std::shared_ptr<nvl::permissions::CAuthenticationToken> token_;
    std::map<int32_t, std::string> pendingChallenges_;
    std::deque<int32_t> challengeOrder_;  // oldest first
};

class CConfigServerConnections : public nvlcfg::CMessageServerBase {
public:
    CConfigServerConnections();
    ~CConfigServerConnections() override;

    // Sends the other-user notice to every Configuration Tool connected here except the one
    // whose codec is `requester`. Any thread.
    void NotifyOtherEditors(const nvlcfg::CConfigServerCodec* requester, const std::string& user);

    void Register(CConfigServerConnection* connection);
    void Unregister(CConfigServerConnection* connection);

protected:
    std::unique_ptr<nvlcfg::IClientConnection> CreateConnection(btl::IBTLIpcIO* io) override;

private:
    std::mutex lock_;
    std::set<CConfigServerConnection*> live_;
};
