#include "EditorPeer.h"

#include "PeerThread.h"

#include <PlexaroCore/ConfigXact.h>
#include <UserAdmin/Permissions.h>

#include <condition_variable>
#include <mutex>

namespace cfgsrvtest {

class EditorPeer::Impl : public nvlcfg::IConfigEditorSink {
public:
    explicit Impl(const std::string& address) : peer_(address, this) {}
    // Stop the loop before the state its callbacks record goes.
    virtual ~Impl() { peer_.Shutdown(); }

    void Call(const std::function<void()>& work) { peer_.Call(work); }
    nvlcfg::CConfigEditorCodec* Codec() { return peer_.GetCodec(); }

    const EditorAnswer* WaitFor(const std::function<bool(const EditorAnswer&)>& match,
                                std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(lock_);
        const EditorAnswer* found = nullptr;
        changed_.wait_for(lock, timeout, [&] {
            for (const auto& answer : answers_) {
                if (match(*answer)) {
                    found = answer.get();
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(lock_);
        return answers_.size();
    }
    bool Closed() const {
        std::lock_guard<std::mutex> lock(lock_);
        return closed_;
    }

    void OnVersionIncorrect(uint16_t) override { Add(EditorAnswer::Other, 0); }
    void OnConfigUpdateSuccess(int32_t requestId, const std::string& text) override {
        Add(EditorAnswer::UpdateSuccess, requestId, text);
    }
    void OnFailure(int32_t requestId, nvlcfg::EditorFailureCode code,
                   const std::string& text) override {
        EditorAnswer answer;
        answer.kind = EditorAnswer::Failure;
        answer.requestId = requestId;
        answer.code = static_cast<int32_t>(code);
        answer.text = text;
        Push(std::move(answer));
    }
    void OnConfigurationDetails(int32_t requestId, const std::string& version,
                                const nvlcfg::CConfigXact& xact) override {
        EditorAnswer answer;
        answer.kind = EditorAnswer::Details;
        answer.requestId = requestId;
        answer.text = version;
        nvlcfg::CConfigXact::ToString(xact, answer.xact);
        Push(std::move(answer));
    }
    void OnConfigApplySuccess(int32_t requestId) override {
        Add(EditorAnswer::ApplySuccess, requestId);
    }
    void OnLogonChallenge(int32_t requestId, const std::string& user, const std::string& salt,
                          const std::string& challenge) override {
        EditorAnswer answer;
        answer.kind = EditorAnswer::Challenge;
        answer.requestId = requestId;
        answer.text = challenge;
        answer.salt = salt;
        answer.xact = user;
        Push(std::move(answer));
    }
    void OnLogonSuccess(int32_t requestId, const std::string& user) override {
        Add(EditorAnswer::LogonSuccess, requestId, user);
    }
    void OnArchiveFileList(int32_t requestId,
                           std::unique_ptr<nvlcfg::CArchiveFileList>& files) override {
        EditorAnswer answer;
        answer.kind = EditorAnswer::ArchiveList;
        answer.requestId = requestId;
        if (files) {
            for (const auto& file : *files)
                answer.files.emplace_back(file.GetFileName(), file.GetComment());
        }
        Push(std::move(answer));
    }
    void OnLockReleased(int32_t requestId) override { Add(EditorAnswer::LockReleased, requestId); }
    void OnScheduledCancelled(int32_t requestId) override {
        Add(EditorAnswer::Cancelled, requestId);
    }
    void OnFtolSettings(int32_t requestId, bool, bool, const std::string&, const std::string&,
                        int32_t, bool) override {
        Add(EditorAnswer::Other, requestId);
    }
    void OnFtolSettingsUpdated(int32_t requestId) override { Add(EditorAnswer::Other, requestId); }
    void OnPasswordUpdated(int32_t requestId) override { Add(EditorAnswer::Other, requestId); }
    void OnSecuritySettingsUpdated(int32_t requestId) override {
        Add(EditorAnswer::Other, requestId);
    }
    void OnConfigChangeDetails(int32_t requestId, const std::string&, const std::string&) override {
        Add(EditorAnswer::Other, requestId);
    }
    void OnOtherUserEdit(const std::string& user) override {
        EditorAnswer answer;
        answer.kind = EditorAnswer::OtherUserEdit;
        answer.requestId = -1;
        answer.text = user;
        Push(std::move(answer));
    }
    void OnClosed() override {
        std::lock_guard<std::mutex> lock(lock_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    void Add(EditorAnswer::Kind kind, int32_t requestId, const std::string& text = "") {
        EditorAnswer answer;
        answer.kind = kind;
        answer.requestId = requestId;
        answer.text = text;
        Push(std::move(answer));
    }
    void Push(EditorAnswer answer) {
        std::lock_guard<std::mutex> lock(lock_);
        answers_.push_back(std::make_unique<EditorAnswer>(std::move(answer)));
        changed_.notify_all();
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<EditorAnswer>> answers_;
    bool closed_ = false;
    PeerThread<nvlcfg::CConfigEditorCodec, Impl> peer_;
};

EditorPeer::EditorPeer(const std::string& address) : impl_(std::make_unique<Impl>(address)) {}
EditorPeer::~EditorPeer() = default;

int32_t EditorPeer::Send(const std::function<int32_t(nvlcfg::CConfigEditorCodec&)>& request) {
    int32_t id = -1;
    impl_->Call([&] {
        if (impl_->Codec() != nullptr) id = request(*impl_->Codec());
    });
    return id;
}

bool EditorPeer::Logon(const std::string& user) {
    const int32_t logon =
        Send([&](nvlcfg::CConfigEditorCodec& codec) { return codec.Logon(user); });
    const EditorAnswer* challenge = WaitFor(logon);
    if (challenge == nullptr || challenge->kind != EditorAnswer::Challenge) return false;
    std::string response;
    nvl::permissions::RespondToChallengeForUser(user, challenge->text, response);
    const int32_t answer = Send([&](nvlcfg::CConfigEditorCodec& codec) {
        return codec.SendChallengeResponse(logon, user, response);
    });
    const EditorAnswer* outcome = WaitFor(answer);
    return outcome != nullptr && outcome->kind == EditorAnswer::LogonSuccess;
}

const EditorAnswer* EditorPeer::WaitFor(int32_t requestId, std::chrono::milliseconds timeout) {
    return impl_->WaitFor([&](const EditorAnswer& answer) { return answer.requestId == requestId; },
                          timeout);
}

const EditorAnswer* EditorPeer::WaitForKind(EditorAnswer::Kind kind,
                                            std::chrono::milliseconds timeout) {
    return impl_->WaitFor([&](const EditorAnswer& answer) { return answer.kind == kind; }, timeout);
}

size_t EditorPeer::AnswerCount() const {
    return impl_->Count();
}

bool EditorPeer::IsClosed() const {
    return impl_->Closed();
}

}  // namespace cfgsrvtest
