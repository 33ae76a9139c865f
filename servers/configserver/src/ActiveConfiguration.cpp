#include "ActiveConfiguration.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <ConfigAudit/AuditClient.h>
#include <ConfigAudit/FeatureAudit.h>
#include <ConfigModelKit/CompareConfigurations.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/ConfigValidation.h>
#include <ConfigModelKit/ConfigXactApplicator.h>
#include <ConfigModelKit/HandlerImageNotify.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <XmlConfigStore/XmlConfigStore.h>
#include <XmlConfigStore/XmlConfigStoreException.h>

#include <chrono>
#include <list>

#include "ActiveGuiRequests.h"
#include "ConfigService.h"
#include "ConfigThreadLoop.h"
#include "HCDLookupImpl.h"
#include "ServiceExceptions.h"
#include "StatusController.h"
#include "WorkItems.h"

namespace {

constexpr int64_t c_firstTickDue = -10000000;  // 1 s, relative, in 100 ns units
constexpr int32_t c_tickPeriodMs = 1000;
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t c_epochDifference = 116444736000000000ULL;

// The handler kinds, in the order in which they hear of a change.
constexpr int32_t c_distributionOrder[] = {2, 4, 1, 0x20000};

std::string XactText(const nvlcfg::CConfigXact& xact) {
    std::string text;
    nvlcfg::CConfigXact::ToString(xact, text);
    return text;
}

}  // namespace

std::unique_ptr<CActiveConfiguration> CActiveConfiguration::Create(const std::string& configFolder,
                                                                   const std::string& activeFile,
                                                                   bool faultTolerant) {
    std::unique_ptr<CActiveConfiguration> active(
        new CActiveConfiguration(configFolder, activeFile));
    if (faultTolerant) {
        btl::LogInfo(
            "Server is running as part of a fault tolerant pair.Configuration load is delayed "
            "until server is confirmedactive or receives a configuration from its partner "
            "server");
    } else {
        active->config_ = active->files_.LoadActiveFile(activeFile);
        if (!active->config_) {
            throw ServiceInitialiseException("Unable to load active configuration file [" +
                                             activeFile + "].");
        }
    }
    active->NewVersion();
    if (active->config_) {
        active->Initialise();
        if (!active->Validate(active->config_.get())) {
            if (!active->files_.RenameInvalidFile(activeFile)) {
                throw ServiceInitialiseException("Configuration failed validation.");
            }
            active->config_ = std::make_unique<nvlcfg::CConfig>();
            active->Initialise();
        }
    }
    active->timer_.Set(c_firstTickDue, c_tickPeriodMs, false);
    active->eventManager_.RegisterObject(&active->timer_, &active->timerSink_);
    active->statusController_ =
        std::make_unique<CConfigServerStatusController>(&active->eventManager_, active.get());
    active->files_.PruneComments();
    active->Start();
    active->started_ = true;
    return active;
}

CActiveConfiguration::CActiveConfiguration(const std::string& configFolder,
                                           const std::string& activeFile)
    : queue_(eventManager_, *this),
      folder_(configFolder),
      activeFile_(activeFile),
      files_(configFolder) {}

CActiveConfiguration::~CActiveConfiguration() {
    if (started_) {
        started_ = false;
        try {
            Stop(60000);
        } catch (const btl::BTLException&) {
        }
    }
    queue_.Detach();
    eventManager_.UnregisterObject(&timer_);
    if (config_) config_->GetChangeNotifier().Deregister(subscribedHandlers_);
}

void CActiveConfiguration::PostWorkItem(std::unique_ptr<IWorkItem> item) {
    queue_.Post(std::move(item));
}

std::string CActiveConfiguration::GetVersion() const {
    std::lock_guard<std::mutex> guard(versionLock_);
    return version_;
}

void CActiveConfiguration::NewVersion() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t units =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() /
                              100) +
        c_epochDifference;
    std::string version;
    btl::FormatString(version, "%u%u", static_cast<uint32_t>(units >> 32),
                      static_cast<uint32_t>(units & 0xFFFFFFFFu));
    std::lock_guard<std::mutex> guard(versionLock_);
    version_ = version;
}

void CActiveConfiguration::Initialise() {
    try {
        config_->GetChangeNotifier().Deregister(subscribedHandlers_);
        AssignIds(*config_, true);
        if (!SetPageDimensions(*config_)) {
            throw ServiceInitialiseException("Failed to load active configuration");
        }
        config_->GetChangeNotifier().Register(subscribedHandlers_);
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown in CActiveConfiguration::Initialise() : [%s]", e.what());
        throw;
    } catch (...) {
        btl::LogErr("Unhandled exception thrown in CActiveConfiguration::Initialise().");
        throw;
    }
}

uint32_t CActiveConfiguration::ThreadMain(void*) {
    statusController_->Start();
    auditConnector_ = ConnectToAuditServer(eventManager_);
    RunConfigurationLoop(eventManager_, "CActiveConfiguration");
    auditConnector_.reset();
    statusController_.reset();
    eventManager_.UnregisterObject(&timer_);
    if (config_ && !MatchesFile(config_.get(), activeFile_)) {
        btl::LogErr(
            "Configuration on server does not match saved configuration, saving server "
            "configuration.");
        files_.Persist(config_.get(), activeFile_);
    }
    return 0;
}

std::string& CActiveConfiguration::GetThreadName(std::string& name) {
    name = "CActiveConfiguration";
    return name;
}

bool CActiveConfiguration::CTimerSink::OnObjectSignalled(const btl::IBTLKernelObject*) {
    owner_.OnTimer();
    return true;
}

void CActiveConfiguration::OnTimer() {
    if (statusController_) statusController_->OnTimer();
    RefreshPasswordExpiryStatus();
    if (auditConnector_) {
        auditConnector_->Connect(false);
        if (summaryState_ == 1 && auditConnector_->IsConnected()) {
            WriteFeatureAudit();
            summaryState_ = 2;
        }
    }
}

void CActiveConfiguration::WriteFeatureAudit() {
    if (!config_ || !auditConnector_ || !auditConnector_->IsConnected()) return;
    try {
        auditsrv::WriteFeatureAudit(*auditConnector_->Endpoint(), *config_);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to audit the running features - %s", e.what());
    }
}

void CActiveConfiguration::ProcessItem(std::unique_ptr<IWorkItem>& item) {
    try {
        switch (item->GetType()) {
            case CWorkItemPopulateKernelInitial::c_type: {
                auto& populate = static_cast<CWorkItemPopulateKernelInitial&>(*item);
                PopulateKernel(populate.subscription.codec);
                break;
            }
            case CWorkItemPopulateHandlerInitial::c_type: {
                auto& populate = static_cast<CWorkItemPopulateHandlerInitial&>(*item);
                PopulateHandler(populate.subscription.name, populate.subscription.codec);
                break;
            }
            case CWorkItemRequestReplaceEditableConfigWithActive::c_type:
                SendToEditable();
                break;
            case CWorkItemRequestActiveConfig::c_type:
                activegui::SendToGui(config_.get(), GetVersion(),
                                     static_cast<CWorkItemRequestActiveConfig&>(*item));
                // Once the summary has been written, every Tool that reads the active
                // configuration leaves a fresh summary in the audit log.
                if (summaryState_ == 2) WriteFeatureAudit();
                break;
            case CWorkItemRequestArchiveList::c_type:
                activegui::SendArchiveList(files_,
                                           static_cast<CWorkItemRequestArchiveList&>(*item));
                break;
            case CWorkItemChangeActiveConfig::c_type:
                activegui::OnChangeRequest(config_.get(), GetVersion(),
                                           static_cast<CWorkItemChangeActiveConfig&>(*item));
                break;
            case CWorkItemRequestActiveFile::c_type:
                activegui::SendFile(static_cast<CWorkItemRequestActiveFile&>(*item));
                break;
            case CWorkItemCancelScheduled::c_type:
                activegui::OnCancelScheduled(config_.get(), GetVersion(),
                                             static_cast<CWorkItemCancelScheduled&>(*item));
                break;
            case CWorkItemApplyConfig::c_type: {
                auto& apply = static_cast<CWorkItemApplyConfig&>(*item);
                if (apply.first) {
                    ApplyChanges(apply);
                } else {
                    ReplaceWithEditable(apply);
                }
                break;
            }
            case CWorkItemUpdateStatusLock::c_type: {
                auto& lock = static_cast<CWorkItemUpdateStatusLock&>(*item);
                statusController_->SetLockStatus(lock.locked != 0, lock.user);
                break;
            }
            case CWorkItemUpdateStatusScheduledConfig::c_type: {
                auto& scheduled = static_cast<CWorkItemUpdateStatusScheduledConfig&>(*item);
                statusController_->SetScheduledStatus(scheduled.applyTime, scheduled.name);
                break;
            }
            case CWorkItemFtolStateChangeFromShell::c_type:
                OnFtolStateChange();
                break;
            case CWorkItemFtolSendToPartner::c_type:
                SendToPartner("Replacement from active server.");
                break;
            case CWorkItemFtolReplaceActiveConfiguration::c_type:
                FtolReplace(static_cast<CWorkItemFtolReplaceActiveConfiguration&>(*item));
                break;
            case CWorkItemRequestFtolSettings::c_type:
                ReadFaultToleranceSettings(static_cast<CWorkItemRequestFtolSettings&>(*item).reply);
                break;
            case CWorkItemApplyFtolSettings::c_type:
                ApplyFaultToleranceSettings(static_cast<CWorkItemApplyFtolSettings&>(*item));
                break;
            case CWorkItemUpdatePassword::c_type:
                UpdatePassword(item);
                break;
            case CWorkItemRequestChangeDetails::c_type:
                SendChangeDetails(static_cast<CWorkItemRequestChangeDetails&>(*item));
                break;
            case CWorkItemFtolRequestServerInfo::c_type:
                AnswerServerInfoRequest(static_cast<CWorkItemFtolRequestServerInfo&>(*item).text);
                break;
            case CWorkItemFtolServerInfo::c_type:
                OnPartnerServerInfo(static_cast<CWorkItemFtolServerInfo&>(*item).text);
                break;
            case CWorkItemFtolACKServerInfo::c_type:
                btl::LogInfo("ProcessItem: ActionFtolACKServerInfo.");
                break;
            case CWorkItemScheduledConfig::c_type:
                SendScheduledToPartner(static_cast<CWorkItemScheduledConfig&>(*item));
                break;
            case CWorkItemUpdateSecurityData::c_type:
                UpdateSecuritySettings(static_cast<CWorkItemUpdateSecurityData&>(*item));
                break;
            case CWorkItemUnsubscribeProvider::c_type:
                OnUnsubscribe(static_cast<CWorkItemUnsubscribeProvider&>(*item).codec);
                break;
            default:
                btl::LogErr("Unexpected work item [%d] in CActiveConfiguration::ProcessItem().",
                            item->GetType());
        }
    } catch (const std::exception& e) {
        btl::LogErr("Exception thrown in CActiveConfiguration::ProcessItem() : [%s]", e.what());
    } catch (...) {
        btl::LogErr("Unhandled exception thrown in CActiveConfiguration::ProcessItem().");
    }
}

void CActiveConfiguration::SendToEditable() {
    activegui::SendToEditable(config_.get(), GetVersion());
}

void CActiveConfiguration::ApplyChanges(CWorkItemApplyConfig& item) {
    btl::LogInfo("Applying changes to active configuration");
    auto* requester = item.reply.codec;
    if (!CServerState::Instance().IsActive()) {
        btl::LogErr(
            "Ignoring attempt to update active configuration with editable configuration, as we "
            "are FTOL backup.");
        if (requester != nullptr)
            requester->Failure(static_cast<int32_t>(item.reply.requestId),
                               static_cast<nvlcfg::EditorFailureCode>(3),
                               "Server is in backup mode.");
        return;
    }
    const std::string current = GetVersion();
    btl::LogDbg("Current active config version [%s], received (from editable config) version [%s].",
                current.c_str(), item.text.c_str());
    if (current != item.text || !config_) {
        btl::LogErr("Editable config sent incorrect active config version id.");
        SendToEditable();
        return;
    }

    auto copy = std::make_unique<nvlcfg::CConfig>();
    CopyConfiguration(config_.get(), copy.get(), true);
    if (btl::IsProtoLoggingEnabled()) {
        btl::LogProto("Applying transaction to active configuration.");
        if (nvlconst::IsCoreConfigProtoLog())
            btl::LogProto("Configuration Xact:\r\n%s", XactText(*item.first).c_str());
    }
    CHandlerImageNotify notifications;
    CHandlerRestartChange restartChange;
    copy->GetChangeNotifier().Register(notifications);
    copy->GetChangeNotifier().Register(restartChange);
    CConfigXactApplicator applicator(*copy);
    const bool applied = item.first->Apply(&applicator);
    copy->GetChangeNotifier().Deregister(notifications);
    copy->GetChangeNotifier().Deregister(restartChange);
    if (!applied) {
        // A change that applies only in part is never kept: the running configuration stays.
        btl::LogErr("Unable to apply changes to active configuration.");
        if (requester != nullptr)
            requester->Failure(static_cast<int32_t>(item.reply.requestId),
                               static_cast<nvlcfg::EditorFailureCode>(2),
                               "Invalid active configuration");
        return;
    }

    copy->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    config_->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    AssignIds(*copy, false);
    SetPageDimensions(*copy);

    CCompareConfigurations comparison(CCompareConfigurations::HandlerXacts, false);
    comparison.CompareConfigurations(config_.get(), copy.get(), nullptr);
    config_->GetChangeNotifier().Deregister(subscribedHandlers_);
    config_ = std::move(copy);
    config_->GetChangeNotifier().Register(subscribedHandlers_);

    if (!Validate(config_.get())) {
        if (requester != nullptr)
            requester->Failure(static_cast<int32_t>(item.reply.requestId),
                               static_cast<nvlcfg::EditorFailureCode>(2),
                               "Invalid active configuration");
        btl::LogAbort("Active configuration has failed validation.");
        return;
    }
    const bool serverRestart = comparison.IsServerRestartRequired();
    if (serverRestart) Initialise();
    NewVersion();
    SendToEditable();
    if (requester != nullptr) {
        requester->ApplyConfigSuccess(static_cast<int32_t>(item.reply.requestId));
        activegui::NotifyOtherEditors(requester, item.user);
    }

    if (serverRestart) {
        btl::LogInfo("Config server sending command to system manager to restart kernel.");
        RestartKernel();
    } else {
        if (subscribedHandlers_.HasSubscribers()) {
            btl::LogMsg("Sending configuration changes to handlers");
            for (int32_t kind : c_distributionOrder)
                DistributeChanges(comparison, notifications, kind);
        }
        const nvlcfg::CConfigXact* kernelXact = restartChange.GetXact();
        if (kernelCodec_ != nullptr && kernelXact != nullptr) {
            kernelCodec_->Publish(nvlcfg::PublishUpdate, *kernelXact, nullptr);
        }
    }
    files_.Persist(config_.get(), activeFile_);
    files_.Archive(config_.get(), item.comment);
    DoDeferredDeletion(config_.get());
    statusController_->SetLastChange(item.user);
    SendToPartner(item.comment);
    RefreshPasswordExpiryStatus();
}

void CActiveConfiguration::ReplaceWithEditable(CWorkItemApplyConfig& item) {
    btl::LogMsg("Starting active configuration replace with editable configuration.");
    if (!CServerState::Instance().IsActive()) {
        btl::LogErr(
            "Ignoring attempt to replace active configuration with editable configuration, as "
            "we are FTOL backup.");
        return;
    }
    if (!item.second) {
        btl::LogErr("Unable to replace active configuration: no configuration was sent.");
        return;
    }
    ReplaceFromXact(*item.second);
    files_.Persist(config_.get(), activeFile_);
    files_.Archive(config_.get(), item.comment);
    NewVersion();
    config_->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    SendToEditable();
    if (item.reply.codec != nullptr) {
        item.reply.codec->ApplyConfigSuccess(static_cast<int32_t>(item.reply.requestId));
        activegui::NotifyOtherEditors(item.reply.codec, item.user);
    }
    btl::LogInfo("Config server sending command to system manager to restart kernel.");
    statusController_->RequestKernelRestart();
    kernelCodec_ = nullptr;
    subscribedHandlers_.Clear();
    btl::LogInfo("Active configuration replaced with editable.");
    statusController_->SetLastChange(item.user);
    SendToPartner(item.comment);
    RefreshPasswordExpiryStatus();
}

void CActiveConfiguration::ReplaceFromXact(const nvlcfg::CConfigXact& xact) {
    if (config_) config_->GetChangeNotifier().Deregister(subscribedHandlers_);
    config_ = std::make_unique<nvlcfg::CConfig>();
    CConfigXactApplicator applicator(*config_);
    xact.Apply(&applicator);
    Initialise();
}

bool CActiveConfiguration::Validate(nvlcfg::CConfig* config) {
    if (config == nullptr) return false;
    btl::LogMsg("Validating configuration.");
    CConfigValidation validation;
    const auto result = validation.Validate(config, false);
    std::list<std::string> lines;
    if (result == IConfigValidation::Invalid) {
        btl::LogErr("Configuration failed validation.");
        validation.ValidationErrorsAsStringList(lines);
        for (const std::string& line : lines) btl::LogErr("%s", line.c_str());
        return false;
    }
    if (result == IConfigValidation::ValidWithWarnings) {
        btl::LogWarn("Configuration has warnings.");
        validation.ValidationErrorsAsStringList(lines);
        for (const std::string& line : lines) btl::LogWarn("%s", line.c_str());
        return true;
    }
    btl::LogInfo("Configuration is valid.");
    return true;
}

bool CActiveConfiguration::MatchesFile(nvlcfg::CConfig* config, const std::string& path) {
    if (config == nullptr) {
        btl::LogErr("Attempt to compare nullptr configuration to file.");
        return true;
    }
    try {
        nvlcfg::CConfig fileConfig;
        CHCDLookupImpl lookup;
        std::list<std::string> messages;
        if (!CXmlConfigStore().XMLtoConfig(fileConfig, path, messages, &lookup)) return false;
        SetHandlerTypes(&fileConfig);
        CCompareConfigurations comparison(CCompareConfigurations::CompareOnly, true);
        comparison.CompareConfigurations(&fileConfig, config, nullptr);
        return comparison.ConfigurationsAreEqual();
    } catch (const CXmlConfigStoreException& e) {
        btl::LogErr("Failed to parse configuration file [%s] - [%s]", path.c_str(), e.what());
        return false;
    }
}
