// Applying the editable configuration: now, at a set time or by hand, the scheduled item that
// waits for its time, its cancellation, and the scheduled configuration of the fault-tolerant
// partner. All of it runs on the editable configuration's thread.

#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/CompareConfigurations.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigXact.h>

#include <ctime>
#include <limits>

#include "EditableConfiguration.h"
#include "ServerState.h"
#include "WorkItems.h"

namespace {

constexpr int64_t c_manualTime = std::numeric_limits<int64_t>::max();
constexpr int32_t c_timeInPast = 8;
constexpr int32_t c_nothingScheduled = 13;

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// The conventional 24-character local date text, without its line end.
std::string TimeText(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    char buffer[32] = {};
    if (ctime_r(&time, buffer) == nullptr) return std::string();
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// An apply whose time has come: now (0) or a set time that has passed; never a manual one.
bool IsDue(int64_t applyTime) {
    return applyTime != c_manualTime && applyTime < Now();
}

void RefuseInPast(const CGuiReply& reply) {
    if (reply.codec == nullptr) return;
    reply.codec->Failure(static_cast<int32_t>(reply.requestId),
                         static_cast<nvlcfg::EditorFailureCode>(c_timeInPast),
                         "Apply time is in the past.");
}

}  // namespace

void CEditableConfiguration::Apply(std::unique_ptr<CWorkItemApplyConfig> item) {
    if (baseCopy_) {
        ApplyChanges(std::move(item));
    } else {
        ApplyWhole(std::move(item));
    }
}

void CEditableConfiguration::ApplyWhole(std::unique_ptr<CWorkItemApplyConfig> item) {
    if (!TakeLock(item->reply, item->user)) return;
    config_->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    if (!Validate(item->reply)) return;
    item->second = ToXact();
    const int64_t applyTime = item->applyTime;
    if (applyTime != 0) {
        if (applyTime < Now()) {
            btl::LogWarn(
                "Attempt to apply configuration failed, scheduled time cannot be in the past.");
            RefuseInPast(item->reply);
            ReleaseLock();
            return;
        }
        if (applyTime == c_manualTime) {
            btl::LogInfo("New configuration will be applied manually");
        } else {
            btl::LogInfo("New configuration will be applied at [%s]", TimeText(applyTime).c_str());
        }
    }
    item->comment = pendingComment_;
    pendingComment_.clear();
    DispatchApply(std::move(item));
    ReleaseLock();
}

void CEditableConfiguration::ApplyChanges(std::unique_ptr<CWorkItemApplyConfig> item) {
    if (replacedByUser_) {
        auto whole = std::make_unique<CWorkItemApplyConfig>();
        whole->reply = item->reply;
        whole->applyTime = item->applyTime;
        whole->user = item->user;
        whole->comment = item->comment;
        ApplyWhole(std::move(whole));
        return;
    }
    if (!TakeLock(item->reply, item->user)) return;
    config_->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    SetHandlerTypes(baseCopy_.get());
    item->first = std::make_unique<nvlcfg::CConfigXact>();
    CCompareConfigurations comparison(CCompareConfigurations::ConfigXact, false);
    comparison.CompareConfigurations(baseCopy_.get(), config_.get(), item->first.get());
    if (btl::IsProtoLoggingEnabled() && nvlconst::IsCoreConfigProtoLog()) {
        std::string text;
        nvlcfg::CConfigXact::ToString(*item->first, text);
        btl::LogProto("Xact generated in Editable configuration to send to active.\n%s",
                      text.c_str());
    }
    item->text = activeVersion_;
    const int64_t applyTime = item->applyTime;
    if (applyTime != 0) {
        if (applyTime < Now()) {
            RefuseInPast(item->reply);
            ReleaseLock();
            return;
        }
        if (applyTime == c_manualTime) {
            btl::LogInfo("Configuration changes to be applied manually");
        } else {
            btl::LogInfo("Configuration changes to be applied at [%s]",
                         TimeText(applyTime).c_str());
        }
    } else {
        btl::LogInfo("Sending configuration changes to active configuration");
    }
    item->comment = pendingComment_;
    pendingComment_.clear();
    DispatchApply(std::move(item));
    ReleaseLock();
}

void CEditableConfiguration::DispatchApply(std::unique_ptr<CWorkItemApplyConfig> item) {
    if (item->applyTime == 0 || IsDue(item->applyTime)) {
        PostToActive(std::move(item));
        ClearScheduled();
        return;
    }
    if (item->reply.codec != nullptr) {
        item->reply.codec->ApplyConfigSuccess(static_cast<int32_t>(item->reply.requestId));
        item->reply.codec = nullptr;
    }
    StoreScheduled(std::move(item));
}

void CEditableConfiguration::StoreScheduled(std::unique_ptr<CWorkItemApplyConfig> item) {
    scheduled_ = std::move(item);
    auto status = std::make_unique<CWorkItemUpdateStatusScheduledConfig>();
    status->applyTime = scheduled_->applyTime;
    status->name = scheduled_->user;
    PostToActive(std::move(status));
    AnnounceScheduled();
}

void CEditableConfiguration::ClearScheduled() {
    if (scheduled_) {
        scheduled_.reset();
        AnnounceScheduled();
    }
    PostToActive(std::make_unique<CWorkItemUpdateStatusScheduledConfig>());
}

void CEditableConfiguration::AnnounceScheduled() {
    if (!CServerState::Instance().IsActive()) return;
    auto announce = std::make_unique<CWorkItemScheduledConfig>();
    if (scheduled_) {
        btl::LogInfo("Sending scheduled configuration details to active configuration.");
        announce->xact = ToXact();
        announce->applyTime = scheduled_->applyTime;
    }
    announce->user = lockUser_;
    PostToActive(std::move(announce));
}

void CEditableConfiguration::OnTimer() {
    if (!scheduled_ || !IsDue(scheduled_->applyTime)) return;
    if (CServerState::Instance().IsActive()) {
        btl::LogInfo("Delayed configuration changes sent to active configuration");
        // Taken out first, so that its firing is not announced as a removal.
        std::unique_ptr<CWorkItemApplyConfig> due = std::move(scheduled_);
        DispatchApply(std::move(due));
    } else {
        btl::LogInfo(
            "Apply time arrived for scheduled configuration on backup ftol server. Configuration "
            "not applied as it will be replaced by configuration from active server");
        ClearScheduled();
    }
    ReleaseLock();
}

void CEditableConfiguration::OnCancelScheduled(CWorkItemCancelScheduled& item) {
    if (!item.xact) {
        // From the Tool: the active configuration answers with itself.
        if (!TakeLock(item.reply, item.user)) return;
        btl::LogMsg("User [%s] requesting cancel of scheduled changes.", item.user.c_str());
        if (HasScheduledActions()) {
            auto cancel = std::make_unique<CWorkItemCancelScheduled>();
            cancel->reply = item.reply;
            cancel->user = item.user;
            PostToActive(std::move(cancel));
        } else {
            btl::LogMsg("No scheduled actions on the server");
            if (item.reply.codec != nullptr)
                item.reply.codec->Failure(
                    static_cast<int32_t>(item.reply.requestId),
                    static_cast<nvlcfg::EditorFailureCode>(c_nothingScheduled),
                    "No scheduled actions");
        }
        return;
    }
    btl::LogInfo(
        "Canceling scheduled configuration, replacing editable configuration with active "
        "configuration.");
    Replace(*item.xact);
    activeVersion_ = item.text;
    editableVersion_ = item.text;
    replacedByUser_ = false;
    ReleaseLock();
    if (item.reply.codec != nullptr)
        item.reply.codec->ScheduledCancelled(static_cast<int32_t>(item.reply.requestId));
}

void CEditableConfiguration::OnPartnerScheduled(CWorkItemFtolReplaceEditableConfiguration& item) {
    if (CServerState::Instance().IsActive()) {
        btl::LogErr("Ignoring scheduled config, this server is the active server.");
        return;
    }
    if (item.noScheduled != 0 || !item.xact) {
        ClearScheduled();
        return;
    }
    btl::LogInfo("New scheduled configuration received from ftol partner.");
    Replace(*item.xact);
    auto scheduled = std::make_unique<CWorkItemApplyConfig>();
    scheduled->applyTime = item.applyTime;
    scheduled->user = item.text;
    scheduled->comment = "Scheduled configuration update from ftol partner.";
    scheduled->second = ToXact();
    StoreScheduled(std::move(scheduled));
    NewVersion();
}
