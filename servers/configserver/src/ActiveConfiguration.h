#pragma once

// The active configuration: the configuration that the Kernel and the handlers run with, its
// version identifier and its file. It lives on a thread of its own; every request reaches it as
// a work item on its queue, so every change happens on that thread, one at a time. It gives the
// Kernel and the handlers their initial images and later their own changes, assigns handler
// and record-set IDs, fault-tolerance ports and page sizes, keeps the active file and archive,
// and asks the status controller for the restarts a change needs.
//
// Threads: Create, RequestStop and destruction on the main thread; PostWorkItem and
// GetVersion from any thread; everything else on the configuration thread.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLThread.h>
#include <Brantel/BTLWaitableTimer.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ConfigFiles.h"
#include "EventDrivenQueue.h"
#include "SubscribedHandlers.h"
#include "WorkItem.h"

namespace nvlcfg {
class CConfig;
class CConfigProviderCodec;
class CConfigXact;
}  // namespace nvlcfg
class CCompareConfigurations;
class CHandlerImageNotify;
class CConfigServerStatusController;
struct CGuiReply;
struct CWorkItemApplyConfig;
struct CWorkItemApplyFtolSettings;
struct CWorkItemFtolReplaceActiveConfiguration;
struct CWorkItemRequestChangeDetails;
struct CWorkItemScheduledConfig;
struct CWorkItemUpdatePassword;
struct CWorkItemUpdateSecurityData;
namespace auditsrv {
class CAuditClientEndpoint;
}

class CActiveConfiguration : public btl::BTLThread,
                             public TEventDrivenQueue<IWorkItem>::ISink,
                             public IWorkItemPoster {
public:
    // Loads (or, in a fault-tolerant pair, waits for) the configuration, assigns its IDs,
    // validates it and starts the thread. Throws ServiceInitialiseException with the reason.
    static std::unique_ptr<CActiveConfiguration> Create(const std::string& configFolder,
                                                        const std::string& activeFile,
                                                        bool faultTolerant);
    ~CActiveConfiguration() override;
    CActiveConfiguration(const CActiveConfiguration&) = delete;
    CActiveConfiguration& operator=(const CActiveConfiguration&) = delete;

    void PostWorkItem(std::unique_ptr<IWorkItem> item) override;
    // The version identifier: the high and low halves of the UTC time in 100 ns units since
    // 1601, written "%u%u".
    std::string GetVersion() const;

    // The thread's body and name.
    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override;

    // Configuration thread.
    void ProcessItem(std::unique_ptr<IWorkItem>& item) override;

private:
    class CTimerSink : public btl::IBTLEventManagerSink {
    public:
        explicit CTimerSink(CActiveConfiguration& owner) : owner_(owner) {}
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override;

    private:
        CActiveConfiguration& owner_;
    };

    CActiveConfiguration(const std::string& configFolder, const std::string& activeFile);

    // Recomputes every server-assigned property; throws ServiceInitialiseException when a
    // handler's kind cannot be set.
    void Initialise();
    void NewVersion();
    void OnTimer();
    // The feature summary audit record, on the audit link when it is up.
    void WriteFeatureAudit();

    // Changes.
    void ApplyChanges(CWorkItemApplyConfig& item);
    void ReplaceWithEditable(CWorkItemApplyConfig& item);
    void ReplaceFromXact(const nvlcfg::CConfigXact& xact);
    void SendToEditable();

    // Distribution.
    void AssignIds(nvlcfg::CConfig& config, bool renumber);
    bool SetPageDimensions(nvlcfg::CConfig& config);
    void PopulateKernel(nvlcfg::CConfigProviderCodec* codec);
    void PopulateHandler(const std::string& name, nvlcfg::CConfigProviderCodec* codec);
    void OnUnsubscribe(nvlcfg::CConfigProviderCodec* codec);
    void DistributeChanges(const CCompareConfigurations& comparison,
                           const CHandlerImageNotify& notifications, int32_t kindMask);
    void RestartKernel();

    // Settings, security and passwords (the fault-tolerance settings live in the System
    // Manager's key; the users in the user file).
    void ReadFaultToleranceSettings(const CGuiReply& reply);
    void ApplyFaultToleranceSettings(const CWorkItemApplyFtolSettings& item);
    // Takes the item out of the holder when it must pass the editable configuration first.
    void UpdatePassword(std::unique_ptr<IWorkItem>& holder);
    void UpdateSecuritySettings(const CWorkItemUpdateSecurityData& item);
    void SendChangeDetails(const CWorkItemRequestChangeDetails& item);
    void RefreshPasswordExpiryStatus();
    void AnswerServerInfoRequest(const std::string& received);
    void OnPartnerServerInfo(const std::string& received);

    // The fault-tolerant partner.
    void SendToPartner(const std::string& comment);
    void FtolReplace(CWorkItemFtolReplaceActiveConfiguration& item);
    void OnFtolStateChange();
    void SendScheduledToPartner(const CWorkItemScheduledConfig& item);

    // Files.
    bool Validate(nvlcfg::CConfig* config);
    bool MatchesFile(nvlcfg::CConfig* config, const std::string& path);

    btl::BTLEventManager eventManager_;
    TEventDrivenQueue<IWorkItem> queue_;
    btl::BTLWaitableTimer timer_;
    CTimerSink timerSink_{*this};
    std::unique_ptr<nvlcfg::CConfig> config_;
    mutable std::mutex versionLock_;
    std::string version_;
    std::string folder_;
    std::string activeFile_;
    CConfigFiles files_;
    int32_t nextHandlerId_ = 0;
    int32_t nextRecordSetId_ = 0;
    int32_t ftolPortOffset_ = 0;
    int32_t lastPortCount_ = 0;
    CSubscribedHandlers subscribedHandlers_;
    std::unique_ptr<CConfigServerStatusController> statusController_;
    nvlcfg::CConfigProviderCodec* kernelCodec_ = nullptr;
    int32_t summaryState_ = 0;
    int64_t nextExpiryLog_ = 0;  // seconds since 1970 before which no expiry line is logged
    std::unique_ptr<TClientConnector<auditsrv::CAuditClientEndpoint>> auditConnector_;
    bool started_ = false;
};
