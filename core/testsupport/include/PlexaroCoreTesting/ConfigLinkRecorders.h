#pragma once

// Sinks of the configuration link codecs that record every call as one line of text; a
// transaction is recorded as its replayed operations joined by "; ". Each recorder may carry
// a reaction that runs after the line is recorded (to answer a request).

#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigServerPairCodecs.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCoreTesting/ConfigXactRecorder.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nvlcfg::testing {

inline std::string XactLine(const CConfigXact* xact) {
    if (xact == nullptr) return "(none)";
    CConfigXactRecorder recorder;
    xact->Apply(&recorder);
    std::string line;
    for (std::size_t i = 1; i + 1 < recorder.lines.size(); ++i) {
        if (!line.empty()) line += "; ";
        line += recorder.lines[i];
    }
    return "{" + line + "}";
}

inline const char* Flag(bool value) {
    return value ? "true" : "false";
}

class CLineLog {
public:
    std::vector<std::string> lines;
    bool closed = false;
    // Runs after each recorded line, with the line.
    std::function<void(const std::string&)> react;

protected:
    void Add(std::string line) {
        lines.push_back(line);
        if (react) react(line);
    }
};

class CRecordingProviderSink : public IConfigProviderSink, public CLineLog {
public:
    void OnSubscribe(SubscrType type, const std::string& name) override {
        Add("Subscribe " + std::to_string(type) + " " + name);
    }
    void OnUnsubscribe(SubscrType type, const std::string& name) override {
        Add("Unsubscribe " + std::to_string(type) + " " + name);
    }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }
};

class CRecordingConsumerSink : public IConfigConsumerSink, public CLineLog {
public:
    // Keep the notifications of every publish when set.
    bool keepNotifications = false;
    std::vector<std::unique_ptr<CImageNotificationList>> kept;

    void OnVersionIncorrect(std::uint16_t version) override {
        Add("VersionIncorrect " + std::to_string(version));
    }
    void OnPublish(PublishType type, const CConfigXact& xact,
                   std::unique_ptr<CImageNotificationList>& notifications) override {
        std::string notes;
        if (notifications) {
            for (const CImageNotification& n : *notifications) {
                notes += " " + n.GetName() + "=" + std::to_string(n.GetId());
            }
        }
        if (keepNotifications) kept.push_back(std::move(notifications));
        Add("Publish " + std::to_string(type) + " " + XactLine(&xact) + " notes:" + notes);
    }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }
};

class CRecordingServerSink : public IConfigServerSink, public CLineLog {
public:
    bool keepXacts = false;
    std::vector<std::unique_ptr<CConfigXact>> kept;

    void OnGuiLogon(std::int32_t id, const std::string& user) override {
        Add("GuiLogon " + std::to_string(id) + " " + user);
    }
    void OnLogonResponse(std::int32_t id, std::int32_t challengeId, const std::string& user,
                         const std::string& response) override {
        Add("LogonResponse " + std::to_string(id) + " " + std::to_string(challengeId) + " " + user +
            " " + response);
    }
    void OnReplaceConfiguration(std::int32_t id, std::unique_ptr<CConfigXact>& xact, bool discard,
                                std::int64_t applyTime, const std::string& description) override {
        const std::string line = "ReplaceConfiguration " + std::to_string(id) + " " +
                                 XactLine(xact.get()) + " " + Flag(discard) + " " +
                                 std::to_string(applyTime) + " " + description;
        Keep(xact);
        Add(line);
    }
    void OnSubmitConfigChanges(std::int32_t id, const std::string& version,
                               std::unique_ptr<CConfigXact>& xact, bool discard,
                               std::int64_t applyTime, const std::string& description) override {
        const std::string line = "SubmitConfigChanges " + std::to_string(id) + " " + version + " " +
                                 XactLine(xact.get()) + " " + Flag(discard) + " " +
                                 std::to_string(applyTime) + " " + description;
        Keep(xact);
        Add(line);
    }
    void OnRequestConfiguration(std::int32_t id, bool active, bool forEdit,
                                bool ignoreScheduled) override {
        Add("RequestConfiguration " + std::to_string(id) + " " + Flag(active) + " " +
            Flag(forEdit) + " " + Flag(ignoreScheduled));
    }
    void OnRequestNamedConfiguration(std::int32_t id, const std::string& name) override {
        Add("RequestNamedConfiguration " + std::to_string(id) + " " + name);
    }
    void OnApplyConfiguration(std::int32_t id, const std::int64_t& applyTime) override {
        Add("ApplyConfiguration " + std::to_string(id) + " " + std::to_string(applyTime));
    }
    void OnReleaseLock(std::int32_t id, bool take) override {
        Add("ReleaseLock " + std::to_string(id) + " " + Flag(take));
    }
    void OnRequestArchiveList(std::int32_t id) override {
        Add("RequestArchiveList " + std::to_string(id));
    }
    void OnCancelScheduledConfiguration(std::int32_t id) override {
        Add("CancelScheduled " + std::to_string(id));
    }
    void OnRequestFtolSettings(std::int32_t id) override {
        Add("RequestFtolSettings " + std::to_string(id));
    }
    void OnSendFtolSettings(std::int32_t id, bool ft, bool primary, const std::string& local,
                            const std::string& partner, std::int32_t timeout_s) override {
        Add("SendFtolSettings " + std::to_string(id) + " " + Flag(ft) + " " + Flag(primary) + " " +
            local + " " + partner + " " + std::to_string(timeout_s));
    }
    void OnUpdatePassword(std::int32_t id, const std::string& user, const std::string& salt,
                          const std::string& hash, const std::string& expiry,
                          const bool& management) override {
        Add("UpdatePassword " + std::to_string(id) + " " + user + " " + salt + " " + hash + " [" +
            expiry + "] " + Flag(management));
    }
    void OnUpdateSecuritySettings(std::int32_t id, const std::string& settings) override {
        Add("UpdateSecuritySettings " + std::to_string(id) + " " + settings);
    }
    void OnRequestConfigChangeDetails(std::int32_t id,
                                      std::unique_ptr<CConfigXact>& xact) override {
        const std::string line =
            "RequestConfigChangeDetails " + std::to_string(id) + " " + XactLine(xact.get());
        Keep(xact);
        Add(line);
    }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }

private:
    void Keep(std::unique_ptr<CConfigXact>& xact) {
        if (keepXacts) kept.push_back(std::move(xact));
    }
};

class CRecordingEditorSink : public IConfigEditorSink, public CLineLog {
public:
    bool keepFiles = false;
    std::unique_ptr<CArchiveFileList> files;

    void OnVersionIncorrect(std::uint16_t version) override {
        Add("VersionIncorrect " + std::to_string(version));
    }
    void OnConfigUpdateSuccess(std::int32_t id, const std::string& text) override {
        Add("ConfigUpdateSuccess " + std::to_string(id) + " " + text);
    }
    void OnFailure(std::int32_t id, EditorFailureCode code, const std::string& text) override {
        Add("Failure " + std::to_string(id) + " " + std::to_string(code) + " " + text);
    }
    void OnConfigurationDetails(std::int32_t id, const std::string& version,
                                const CConfigXact& xact) override {
        Add("ConfigurationDetails " + std::to_string(id) + " " + version + " " + XactLine(&xact));
    }
    void OnConfigApplySuccess(std::int32_t id) override {
        Add("ConfigApplySuccess " + std::to_string(id));
    }
    void OnLogonChallenge(std::int32_t id, const std::string& user, const std::string& salt,
                          const std::string& challenge) override {
        Add("LogonChallenge " + std::to_string(id) + " " + user + " " + salt + " " + challenge);
    }
    void OnLogonSuccess(std::int32_t id, const std::string& user) override {
        Add("LogonSuccess " + std::to_string(id) + " " + user);
    }
    void OnArchiveFileList(std::int32_t id, std::unique_ptr<CArchiveFileList>& list) override {
        std::string line = "ArchiveFileList " + std::to_string(id);
        for (const CArchiveFile& f : *list) line += " " + f.GetFileName() + ":" + f.GetComment();
        if (keepFiles) files = std::move(list);
        Add(line);
    }
    void OnLockReleased(std::int32_t id) override { Add("LockReleased " + std::to_string(id)); }
    void OnScheduledCancelled(std::int32_t id) override {
        Add("ScheduledCancelled " + std::to_string(id));
    }
    void OnFtolSettings(std::int32_t id, bool ft, bool primary, const std::string& local,
                        const std::string& partner, std::int32_t timeout_s,
                        bool failover) override {
        Add("FtolSettings " + std::to_string(id) + " " + Flag(ft) + " " + Flag(primary) + " " +
            local + " " + partner + " " + std::to_string(timeout_s) + " " + Flag(failover));
    }
    void OnFtolSettingsUpdated(std::int32_t id) override {
        Add("FtolSettingsUpdated " + std::to_string(id));
    }
    void OnPasswordUpdated(std::int32_t id) override {
        Add("PasswordUpdated " + std::to_string(id));
    }
    void OnSecuritySettingsUpdated(std::int32_t id) override {
        Add("SecuritySettingsUpdated " + std::to_string(id));
    }
    void OnConfigChangeDetails(std::int32_t id, const std::string& description,
                               const std::string& second) override {
        Add("ConfigChangeDetails " + std::to_string(id) + " " + description + " " + second);
    }
    void OnOtherUserEdit(const std::string& user) override { Add("OtherUserEdit " + user); }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }
};

class CRecordingFtolSink : public IConfigServerFtolSink, public CLineLog {
public:
    void OnRequestActiveConfig() override { Add("RequestActiveConfig"); }
    void OnActiveConfiguration(std::int32_t id, std::unique_ptr<CConfigXact>& xact,
                               const std::string& text) override {
        Add("ActiveConfiguration " + std::to_string(id) + " " + XactLine(xact.get()) + " " + text);
    }
    void OnAckActiveConfiguration(std::int32_t id) override {
        Add("AckActiveConfiguration " + std::to_string(id));
    }
    void OnNakActiveConfiguration(std::int32_t id, const std::string& reason) override {
        Add("NakActiveConfiguration " + std::to_string(id) + " " + reason);
    }
    void OnScheduledConfiguration(std::int32_t id, std::unique_ptr<CConfigXact>& xact,
                                  std::int64_t applyTime, const std::string& text,
                                  bool none) override {
        Add("ScheduledConfiguration " + std::to_string(id) + " " + XactLine(xact.get()) + " " +
            std::to_string(applyTime) + " " + text + " " + Flag(none));
    }
    void OnFtolRequestServerInfo(const std::string& identity) override {
        Add("FtolRequestServerInfo " + identity);
    }
    void OnFtolServerInfo(const std::string& identity) override {
        Add("FtolServerInfo " + identity);
    }
    void OnFtolAckServerInfo() override { Add("FtolAckServerInfo"); }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }
};

class CRecordingServerShellSink : public IConfigServerShellSink, public CLineLog {
public:
    void OnAckKernelRestart(std::int32_t id) override {
        Add("AckKernelRestart " + std::to_string(id));
    }
    void OnNakKernelRestart(std::int32_t id, const std::string& reason) override {
        Add("NakKernelRestart " + std::to_string(id) + " " + reason);
    }
    void OnFtolStateChange(std::int32_t id, bool state) override {
        Add("FtolStateChange " + std::to_string(id) + " " + Flag(state));
    }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }
};

class CRecordingShellSink : public IShellConfigServerSink, public CLineLog {
public:
    void OnRequestKernelRestart(std::int32_t id, const std::string& reason) override {
        Add("RequestKernelRestart " + std::to_string(id) + " " + reason);
    }
    void OnAckFtolStateChange(std::int32_t id) override {
        Add("AckFtolStateChange " + std::to_string(id));
    }
    void OnNakFtolStateChange(std::int32_t id, const std::string& reason) override {
        Add("NakFtolStateChange " + std::to_string(id) + " " + reason);
    }
    void OnClosed() override {
        closed = true;
        Add("Closed");
    }
};

}  // namespace nvlcfg::testing
