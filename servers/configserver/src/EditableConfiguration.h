#pragma once

// The editable configuration: the working copy that the Configuration Tools change under a
// per-user lock, replace, validate and apply (now, at a set time or by hand). It starts as a
// copy of the active configuration and is reset to it after every change of the active one.
// While the two differ the server has scheduled actions. It lives on a thread of its own;
// every request reaches it as a work item, so every edit and lock change happens on that
// thread, one at a time. It talks to the active configuration only through work items.
//
// Threads: Create and destruction on the main thread; PostWorkItem from any thread; everything
// else on the editable configuration's thread.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLThread.h>
#include <Brantel/BTLWaitableTimer.h>

#include <cstdint>
#include <memory>
#include <string>

#include "EventDrivenQueue.h"
#include "WorkItem.h"

namespace nvlcfg {
class CConfig;
class CConfigServerCodec;
class CConfigXact;
}  // namespace nvlcfg
struct CGuiReply;
struct CWorkItemApplyConfig;
struct CWorkItemCancelScheduled;
struct CWorkItemChangeConfig;
struct CWorkItemReplaceConfig;
struct CWorkItemReleaseLock;
struct CWorkItemRequestActiveConfig;
struct CWorkItemReplaceAndChangeEditableConfig;
struct CWorkItemFtolReplaceEditableConfiguration;

class CEditableConfiguration : public btl::BTLThread,
                               public TEventDrivenQueue<IWorkItem>::ISink,
                               public IWorkItemPoster {
public:
    // The version texts that mark an editable configuration not based on an active version.
    static constexpr const char* c_userReplaced = "USER_REPLACED";
    static constexpr const char* c_invalidChange = "INVALID_CHANGE_CONFIG";

    // Creates the object with an empty configuration, registers it as the editable
    // configuration of the server state and starts its thread. Throws the Brantel timer and
    // event exceptions when they cannot be made.
    static std::unique_ptr<CEditableConfiguration> Create();
    // Stops the thread (bounded) and unregisters from the server state.
    ~CEditableConfiguration() override;
    CEditableConfiguration(const CEditableConfiguration&) = delete;
    CEditableConfiguration& operator=(const CEditableConfiguration&) = delete;

    // Any thread. Takes ownership of the item.
    void PostWorkItem(std::unique_ptr<IWorkItem> item) override;

    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override;

    // Editable configuration's thread.
    void ProcessItem(std::unique_ptr<IWorkItem>& item) override;

private:
    class CTimerSink : public btl::IBTLEventManagerSink {
    public:
        explicit CTimerSink(CEditableConfiguration& owner) : owner_(owner) {}
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override;

    private:
        CEditableConfiguration& owner_;
    };

    CEditableConfiguration();

    // Lock.
    bool TakeLock(const CGuiReply& reply, const std::string& user);
    void ReleaseLock();
    void OnLockRequest(CWorkItemReleaseLock& item);

    // Requests and edits.
    void SendToGui(const CGuiReply& reply, const std::string& user);
    void OnRequestActive(CWorkItemRequestActiveConfig& item);
    void ReplaceFromGui(CWorkItemReplaceConfig& item);
    void ReplaceWithActive(const nvlcfg::CConfigXact& xact, const std::string& version);
    void ReplaceAndChange(CWorkItemReplaceAndChangeEditableConfig& item);
    void ApplyGuiChanges(CWorkItemChangeConfig& item);
    void RefuseChange(const std::string& user, int32_t changeType);
    void Replace(const nvlcfg::CConfigXact& xact);
    bool Validate(const CGuiReply& reply);
    std::unique_ptr<nvlcfg::CConfigXact> ToXact() const;
    void NewVersion();
    bool HasScheduledActions() const { return editableVersion_ != activeVersion_; }
    void PostToActive(std::unique_ptr<IWorkItem> item);

    // Scheduled apply.
    void Apply(std::unique_ptr<CWorkItemApplyConfig> item);
    void ApplyWhole(std::unique_ptr<CWorkItemApplyConfig> item);
    void ApplyChanges(std::unique_ptr<CWorkItemApplyConfig> item);
    void DispatchApply(std::unique_ptr<CWorkItemApplyConfig> item);
    void StoreScheduled(std::unique_ptr<CWorkItemApplyConfig> item);
    void ClearScheduled();
    void AnnounceScheduled();
    void OnTimer();
    void OnCancelScheduled(CWorkItemCancelScheduled& item);
    void OnPartnerScheduled(CWorkItemFtolReplaceEditableConfiguration& item);

    // The lock check of a password change on its way to the active configuration.
    void CheckPasswordLock(std::unique_ptr<IWorkItem> item);

    btl::BTLEventManager eventManager_;
    TEventDrivenQueue<IWorkItem> queue_;
    btl::BTLWaitableTimer timer_;
    CTimerSink timerSink_{*this};
    std::unique_ptr<nvlcfg::CConfig> config_;
    std::unique_ptr<nvlcfg::CConfig> baseCopy_;
    std::string editableVersion_;
    std::string activeVersion_;
    bool locked_ = false;
    std::string lockUser_;
    bool replacedByUser_ = false;
    std::string pendingComment_;
    std::unique_ptr<CWorkItemApplyConfig> scheduled_;
    bool started_ = false;
};
