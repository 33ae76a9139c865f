// The active configuration's side of fault-tolerant replication: the active server sends its
// whole configuration (with the user file) and its scheduled configuration to the backup; the
// backup takes what it receives as its own, applies the differences to its running Kernel and
// handlers, writes its files and acknowledges; and either side follows the System Manager's
// role decisions.

#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/CompareConfigurations.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/ConfigXactApplicator.h>
#include <ConfigModelKit/HandlerImageNotify.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigServerPairCodecs.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <UserAdmin/UserConfig.h>

#include <filesystem>
#include <optional>

#include "ActiveConfiguration.h"
#include "ServerState.h"
#include "StatusController.h"
#include "WorkItems.h"

namespace {

namespace perm = nvl::permissions;

// The handler kinds, in the order in which they hear of a change.
constexpr int32_t c_distributionOrder[] = {2, 4, 1, 0x20000};

// The user file as text; empty when it cannot be read. A private user configuration, so that
// the users that logons of this process use stay as they are.
std::string UserFileText() {
    perm::edit::CUserConfig users(false);
    std::string text;
    if (users.ReadFile()) users.WriteString(text);
    return text;
}

// Takes the user file's text out of a configuration received from the partner.
std::optional<std::string> TakeUserFileText(nvlcfg::CConfig& config) {
    auto& properties = config.Properties();
    if (properties.IsPropertyNull(nvlcfg::CConfig::rt_UserAdmin)) return std::nullopt;
    std::string text = properties.GetPropertyString(nvlcfg::CConfig::rt_UserAdmin);
    properties.SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    return text;
}

}  // namespace

void CActiveConfiguration::SendToPartner(const std::string& comment) {
    CServerState& state = CServerState::Instance();
    nvlcfg::CConfigServerFtolCodec* partner = state.GetPartnerCodec();
    if (!config_ || partner == nullptr || !state.IsActive()) return;
    btl::LogMsg("Sending active configuration to FTOL partner.");
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, true, false);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    config_->Enumerate(params);
    writer.Close();
    xact.EditProperty(nvlcfg::CConfig::rt_UserAdmin, UserFileText());
    partner->SendActiveConfiguration(xact, comment);
    btl::LogInfo("Sent active configuration to FTOL partner.");
}

void CActiveConfiguration::FtolReplace(CWorkItemFtolReplaceActiveConfiguration& item) {
    btl::LogMsg("Starting FTOL active configuration replace.");
    CServerState& state = CServerState::Instance();
    if (state.IsActive()) {
        btl::LogErr(
            "Ignoring FTOL partners attempt to replace our active configuration, as this server "
            "is active.");
        return;
    }
    if (!item.xact) {
        btl::LogErr("Received an empty active configuration from FTOL partner. Message id[%u].",
                    item.messageId);
        return;
    }

    // The partner's configuration is checked before anything of ours changes: a backup that
    // cannot run it keeps its own configuration and tells the partner why.
    auto partnerConfig = std::make_unique<nvlcfg::CConfig>();
    {
        CConfigXactApplicator applicator(*partnerConfig);
        item.xact->Apply(&applicator);
    }
    const std::optional<std::string> users = TakeUserFileText(*partnerConfig);
    SetHandlerTypes(partnerConfig.get());
    if (!Validate(partnerConfig.get())) {
        btl::LogErr(
            "Refused the active configuration from FTOL partner, as it failed validation. "
            "Message id[%u].",
            item.messageId);
        if (nvlcfg::CConfigServerFtolCodec* partner = state.GetPartnerCodec())
            partner->NakActiveConfiguration(static_cast<int32_t>(item.messageId),
                                            "Configuration failed validation.");
        return;
    }

    bool replaceWhole = !config_;
    CCompareConfigurations changes(CCompareConfigurations::ConfigXact, false);
    nvlcfg::CConfigXact change;
    if (!replaceWhole) {
        changes.CompareConfigurations(config_.get(), partnerConfig.get(), &change);
        replaceWhole = changes.IsServerRestartRequired();
    }
    if (replaceWhole) {
        ReplaceFromXact(*item.xact);
        config_->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
        RestartKernel();
    } else {
        // The change is applied to a copy that keeps our identities; the copy becomes the
        // configuration only once it has passed validation.
        auto updated = std::make_unique<nvlcfg::CConfig>();
        CopyConfiguration(config_.get(), updated.get(), true);
        CHandlerImageNotify notifications;
        CHandlerRestartChange restartChange;
        updated->GetChangeNotifier().Register(notifications);
        updated->GetChangeNotifier().Register(restartChange);
        {
            CConfigXactApplicator applicator(*updated);
            change.Apply(&applicator);
        }
        updated->GetChangeNotifier().Deregister(notifications);
        updated->GetChangeNotifier().Deregister(restartChange);
        updated->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
        if (!Validate(updated.get())) {
            btl::LogErr(
                "Refused the active configuration from FTOL partner, as the changed "
                "configuration failed validation. Message id[%u].",
                item.messageId);
            if (nvlcfg::CConfigServerFtolCodec* partner = state.GetPartnerCodec())
                partner->NakActiveConfiguration(static_cast<int32_t>(item.messageId),
                                                "Configuration failed validation.");
            return;
        }
        CCompareConfigurations comparison(CCompareConfigurations::HandlerXacts, false);
        comparison.CompareConfigurations(config_.get(), updated.get(), nullptr);
        config_->GetChangeNotifier().Deregister(subscribedHandlers_);
        config_ = std::move(updated);
        config_->GetChangeNotifier().Register(subscribedHandlers_);
        if (subscribedHandlers_.HasSubscribers()) {
            btl::LogMsg("Sending FTOL configuration changes to handlers");
            for (int32_t kind : c_distributionOrder)
                DistributeChanges(comparison, notifications, kind);
        }
        const nvlcfg::CConfigXact* kernelXact = restartChange.GetXact();
        if (kernelCodec_ != nullptr && kernelXact != nullptr)
            kernelCodec_->Publish(nvlcfg::PublishUpdate, *kernelXact, nullptr);
        DoDeferredDeletion(config_.get());
    }

    if (users) {
        btl::LogInfo("Updating security settings with settings from FTOL partner");
        if (!users->empty()) {
            perm::edit::CUserConfig* userConfig = perm::edit::CUserConfig::Instance();
            if (!userConfig->ReadString(*users) || !userConfig->WriteFile())
                btl::LogErr("Unable to store the security settings from FTOL partner.");
        }
    }
    NewVersion();

    std::error_code error;
    if (!std::filesystem::exists(activeFile_, error)) {
        btl::LogInfo(
            "Configuration file does not exist at the backup server. The configuration from "
            "active server will be saved locally.");
    } else if (MatchesFile(config_.get(), activeFile_)) {
        btl::LogMsg("Configuration from partner was identical to saved configuration.");
    } else {
        btl::LogInfo(
            "Configuration from active server does not match the saved configuration. Replacing "
            "saved configuration.");
    }
    files_.Persist(config_.get(), activeFile_);
    files_.Archive(config_.get(), item.text);
    SendToEditable();
    btl::LogInfo("Completed FTOL active configuration replace. Message id[%u].", item.messageId);
    if (nvlcfg::CConfigServerFtolCodec* partner = state.GetPartnerCodec())
        partner->AckActiveConfiguration(static_cast<int32_t>(item.messageId));
    RefreshPasswordExpiryStatus();
}

void CActiveConfiguration::OnFtolStateChange() {
    CServerState& state = CServerState::Instance();
    if (!state.IsActive()) {
        btl::LogInfo("Server is switching to backup partner in FTOL relationship.");
        if (nvlcfg::CConfigServerFtolCodec* partner = state.GetPartnerCodec()) {
            partner->RequestActiveConfig();
            btl::LogInfo("Requested active configuration from FTOL partner.");
        } else {
            btl::LogWarn(
                "Unable to request active configuration from FTOL partner, as it is not "
                "connected. Will request on connection.");
        }
        return;
    }
    btl::LogInfo("Server is switching to active partner in FTOL relationship.");
    if (config_) return;
    btl::LogInfo("Server has no configuration, loading configuration from file.");
    config_ = files_.LoadActiveFile(activeFile_);
    if (!config_) return;
    NewVersion();
    Initialise();
    if (Validate(config_.get())) {
        btl::LogInfo("Configuration successfully loaded and validated.");
        SendToEditable();
        SendToPartner("Startup configuration from FTOL partner");
        RefreshPasswordExpiryStatus();
    } else {
        files_.RenameInvalidFile(activeFile_);
        config_->GetChangeNotifier().Deregister(subscribedHandlers_);
        config_ = std::make_unique<nvlcfg::CConfig>();
        Initialise();
    }
}

void CActiveConfiguration::SendScheduledToPartner(const CWorkItemScheduledConfig& item) {
    CServerState& state = CServerState::Instance();
    if (!state.IsActive()) return;
    nvlcfg::CConfigServerFtolCodec* partner = state.GetPartnerCodec();
    if (partner == nullptr) {
        btl::LogInfo("No connection to partner, unable to send scheduled configuration details.");
        return;
    }
    if (item.xact) {
        btl::LogInfo("Received scheduled configuration details from editable configuration.");
        partner->SendScheduledConfiguration(*item.xact, item.applyTime, item.user, false);
    } else {
        partner->SendScheduledConfiguration(nvlcfg::CConfigXact(), item.applyTime, item.user, true);
    }
}
