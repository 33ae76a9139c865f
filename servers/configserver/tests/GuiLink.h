#pragma once

// A Configuration Tool's link for tests of the active configuration's answers: the server's
// codec (what a work item carries to answer with) and an editor codec on an in-memory channel,
// with what the editor received. The server side may write from any thread; Pump and the
// recorded answers belong to the test's thread.

#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroTesting/FakeIpcChannel.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace cfgsrvtest {

struct GuiAnswers {
    struct Failure {
        int32_t id = 0;
        int32_t code = 0;
        std::string text;
    };
    struct FtolSettings {
        int32_t id = 0;
        bool enabled = false;
        bool primary = false;
        std::string local;
        std::string partner;
        int32_t timeout = 0;
        bool componentFailover = false;
    };
    std::vector<Failure> failures;
    std::vector<FtolSettings> ftolSettings;
    std::vector<int32_t> ftolUpdated;
    std::vector<int32_t> passwordUpdated;
    std::vector<int32_t> securityUpdated;
    std::vector<std::pair<std::string, std::string>> changeDetails;  // description, version

    size_t Count() const {
        return failures.size() + ftolSettings.size() + ftolUpdated.size() + passwordUpdated.size() +
               securityUpdated.size() + changeDetails.size();
    }
};

class GuiLink : private nvlcfg::IConfigServerSink, private nvlcfg::IConfigEditorSink {
public:
    GuiLink() : server_(&channel_.A(), this), editor_(&channel_.B(), this) {}

    nvlcfg::CConfigServerCodec* Server() { return &server_; }
    const GuiAnswers& Answers() const { return answers_; }

    // Pumps the channel until `count` answers have arrived; false at the time-out.
    bool WaitForAnswers(size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            channel_.Pump();
            if (answers_.Count() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    // What the tool would send: nothing here.
    void OnGuiLogon(int32_t, const std::string&) override {}
    void OnLogonResponse(int32_t, int32_t, const std::string&, const std::string&) override {}
    void OnReplaceConfiguration(int32_t, std::unique_ptr<nvlcfg::CConfigXact>&, bool, int64_t,
                                const std::string&) override {}
    void OnSubmitConfigChanges(int32_t, const std::string&, std::unique_ptr<nvlcfg::CConfigXact>&,
                               bool, int64_t, const std::string&) override {}
    void OnRequestConfiguration(int32_t, bool, bool, bool) override {}
    void OnRequestNamedConfiguration(int32_t, const std::string&) override {}
    void OnApplyConfiguration(int32_t, const int64_t&) override {}
    void OnReleaseLock(int32_t, bool) override {}
    void OnRequestArchiveList(int32_t) override {}
    void OnCancelScheduledConfiguration(int32_t) override {}
    void OnRequestFtolSettings(int32_t) override {}
    void OnSendFtolSettings(int32_t, bool, bool, const std::string&, const std::string&,
                            int32_t) override {}
    void OnUpdatePassword(int32_t, const std::string&, const std::string&, const std::string&,
                          const std::string&, const bool&) override {}
    void OnUpdateSecuritySettings(int32_t, const std::string&) override {}
    void OnRequestConfigChangeDetails(int32_t, std::unique_ptr<nvlcfg::CConfigXact>&) override {}

    // What the tool receives.
    void OnVersionIncorrect(uint16_t) override {}
    void OnConfigUpdateSuccess(int32_t, const std::string&) override {}
    void OnFailure(int32_t id, nvlcfg::EditorFailureCode code, const std::string& text) override {
        answers_.failures.push_back({id, static_cast<int32_t>(code), text});
    }
    void OnConfigurationDetails(int32_t, const std::string&, const nvlcfg::CConfigXact&) override {}
    void OnConfigApplySuccess(int32_t) override {}
    void OnLogonChallenge(int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonSuccess(int32_t, const std::string&) override {}
    void OnArchiveFileList(int32_t, std::unique_ptr<nvlcfg::CArchiveFileList>&) override {}
    void OnLockReleased(int32_t) override {}
    void OnScheduledCancelled(int32_t) override {}
    void OnFtolSettings(int32_t id, bool enabled, bool primary, const std::string& local,
                        const std::string& partner, int32_t timeout,
                        bool componentFailover) override {
        answers_.ftolSettings.push_back(
            {id, enabled, primary, local, partner, timeout, componentFailover});
    }
    void OnFtolSettingsUpdated(int32_t id) override { answers_.ftolUpdated.push_back(id); }
    void OnPasswordUpdated(int32_t id) override { answers_.passwordUpdated.push_back(id); }
    void OnSecuritySettingsUpdated(int32_t id) override { answers_.securityUpdated.push_back(id); }
    void OnConfigChangeDetails(int32_t, const std::string& description,
                               const std::string& version) override {
        answers_.changeDetails.emplace_back(description, version);
    }
    void OnOtherUserEdit(const std::string&) override {}
    void OnClosed() override {}

    plexaro::testing::FakeIpcChannel channel_;
    nvlcfg::CConfigServerCodec server_;
    nvlcfg::CConfigEditorCodec editor_;
    GuiAnswers answers_;
};

}  // namespace cfgsrvtest
