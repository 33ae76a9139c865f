#include "StatusController.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/StatusModelBuilder.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroCore/StatusXactApplicator.h>
#include <ProcStatusKit/StatusSubscriberStatusSubMgr.h>

#include <ctime>
#include <iterator>

#include "ConfigService.h"
#include "WorkItems.h"

namespace {

using nvlstatus::CStatusDataItem;
using nvlstatus::CStatusXact;
using nvlstatus::CStatusXactBuilder;

constexpr uint64_t c_itemWarnings = 58;
constexpr uint64_t c_itemErrors = 59;
constexpr uint64_t c_itemActiveAvailable = 78;
constexpr uint64_t c_itemActive = 79;
// The collections of an item's groups and of its controls.
constexpr uint64_t c_groupCollection = 131;
constexpr uint64_t c_controlCollection = 132;

const char* const c_linkName = "Config Server-Status Server Connection";

HierarchyItemID PathOf(const CStatusDataItem& item) {
    HierarchyItemID path;
    item.BuildMachineReadableID(path);
    return path;
}

bool HasValue(const CStatusDataItem& item) {
    return item.GetDataType() != nvlstatus::CNVLStatusVariant::type_None;
}

bool IsGroupType(const CStatusDataItem& item) {
    const nvlstatus::EStatusItemType type = item.GetStatusItemType();
    return type == nvlstatus::ItemGroup || type == nvlstatus::ItemMultiGroup;
}

void Add(CStatusDataItem& item, CStatusXact& xact) {
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Add).BuildAdd(PathOf(item));
}

void EndAdd(CStatusDataItem& item, CStatusXact& xact) {
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_EndAdd).BuildEndAdd();
}

void Value(CStatusDataItem& item, CStatusXact& xact) {
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Edit).BuildEdit(PathOf(item));
}

nvldata::CRecipients To(const int32_t& source) {
    return nvldata::CRecipients{&source, 1};
}

// The System Manager publishes its role items as booleans; an integer is read as it stands.
int32_t RoleValue(const CStatusDataItem& item) {
    if (item.GetDataType() == nvlstatus::CNVLStatusVariant::type_Bool) {
        bool value = false;
        item.GetData(value);
        return value ? 1 : 0;
    }
    int32_t value = 0;
    item.GetData(value);
    return value;
}

}  // namespace

CConfigServerStatusManager::CConfigServerStatusManager() {
    using nvlstatus::StatusDef;
    using nvlstatus::StatusGroupDef;
    constexpr auto kOther = nvlstatus::Other;
    constexpr auto kPosition = nvlstatus::posProcessSubItem;

    SetStatusRoot(new CStatusDataItem(1, 0, 0, nvlstatus::Process, nvlstatus::posProcess, nullptr,
                                      GetNotifier()));
    CStatusDataItem* component = AddSubItem(c_componentItem, 0, 0, kOther, kPosition);
    CreateComponentStatusGroup(kPosition, component);

    nvlstatus::CStatusModelBuilder builder(*this);
    StatusDef change[] = {
        {88, 99, 10, kOther, kPosition, component},  {89, 100, 10, kOther, kPosition, component},
        {90, 101, 10, kOther, kPosition, component}, {91, 102, 10, kOther, kPosition, component},
        {92, 103, 10, kOther, kPosition, component}, {93, 104, 10, kOther, kPosition, component},
    };
    builder.AddStatusGroup(StatusGroupDef(84, 96, 399, kPosition, component), false, change,
                           std::size(change), true, false, false);
    StatusDef password[] = {
        {142, 139, 10, kOther, kPosition, component},
        {143, 140, 10, kOther, kPosition, component},
    };
    builder.AddStatusGroup(StatusGroupDef(141, 96, 399, kPosition, component), false, password,
                           std::size(password), true, false, false);

    ComponentSubItem(88)->SetData(int64_t{0}, false);
    ComponentSubItem(89)->SetData(std::string(), false);
    ComponentSubItem(90)->SetData(int64_t{0}, false);
    ComponentSubItem(91)->SetData(std::string(), false);
    ComponentSubItem(92)->SetData(uint32_t{0}, false);
    ComponentSubItem(93)->SetData(std::string(), false);
    ComponentSubItem(143)->SetData(int32_t{0}, false);
}

CStatusDataItem* CConfigServerStatusManager::ComponentSubItem(uint64_t index) const {
    CStatusDataItem* component = GetStatusRoot()->GetSubItem(c_componentItem, true);
    return component == nullptr ? nullptr : component->GetSubItem(index, true);
}

CConfigServerStatusController::CConfigServerStatusController(btl::BTLEventManager* eventManager,
                                                             IWorkItemPoster* activeConfiguration)
    : eventManager_(eventManager), activeConfiguration_(activeConfiguration) {
    subscriptions_ = std::make_unique<CStatusSubscriberStatusSubMgr>(model_);
    tracker_ = std::make_unique<nvlstatus::CStatusTracker>(this, &model_);
    if (eventManager_ != nullptr) {
        // The process's log lines go to the Status Server, and their counts into items 58, 59.
        logHelper_ = std::make_unique<CLogHelper>(*this);
        eventManager_->RegisterObject(&logHelper_->Event(), logHelper_.get());
        nvllog::CLoggingProc::Instance()->Start("ConfigServer", eventManager_, logHelper_.get());
    }
}

CConfigServerStatusController::~CConfigServerStatusController() {
    if (logHelper_) {
        nvllog::CLoggingProc::Instance()->Stop();
        eventManager_->UnregisterObject(&logHelper_->Event());
        logHelper_.reset();
    }
    // The link first: its endpoint calls back into the bookkeeping below.
    acceptor_.reset();
    pendingHandlers_.clear();
    tracker_.reset();
    subscriptions_.reset();
}

CConfigServerStatusController::CLogHelper::CLogHelper(CConfigServerStatusController& controller)
    : controller_(controller) {
    event_.Create(false, false, nullptr);
}

void CConfigServerStatusController::CLogHelper::OnLogEventCount(bool isError, uint32_t count) {
    (isError ? errors_ : warnings_).store(count);
    event_.Set();
}

bool CConfigServerStatusController::CLogHelper::OnObjectSignalled(const btl::IBTLKernelObject*) {
    controller_.Item(c_itemWarnings)->SetData(static_cast<int32_t>(warnings_.load()));
    controller_.Item(c_itemErrors)->SetData(static_cast<int32_t>(errors_.load()));
    return true;
}

void CConfigServerStatusController::Start() {
    if (eventManager_ == nullptr) return;
    const btl::BTLIpcAddress address(nvlconst::GetStatusServerConfigStsConnection());
    CStatusEndpoint::InitParams params;
    params.controller = this;
    params.activeConfiguration = activeConfiguration_;
    acceptor_ = std::make_unique<TSingleClientAcceptorDR<CStatusEndpoint>>(
        c_linkName, eventManager_, address, params);
}

CStatusEndpoint& CConfigServerStatusController::ConnectedEndpoint() {
    if (!acceptor_) throw CClientConnectorDisconnectedException("Status link not started");
    CStatusEndpoint* endpoint = acceptor_->Endpoint();
    if (!endpoint->IsConnected()) {
        std::string detail = std::string("Endpoint [") + c_linkName + "] not available";
        throw CClientConnectorDisconnectedException(detail.c_str());
    }
    return *endpoint;
}

void CConfigServerStatusController::RequestKernelRestart() {
    btl::LogInfo("Config server requesting kernel restart");
    try {
        ConnectedEndpoint().SendKernelRestart();
        kernelRestartPending_ = false;
    } catch (const CClientConnectorDisconnectedException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
        kernelRestartPending_ = true;
    }
}

void CConfigServerStatusController::RequestHandlerRestart(int32_t handlerId) {
    btl::LogInfo("Config server requesting restart of handler [%d].", handlerId);
    try {
        ConnectedEndpoint().SendHandlerRestart(handlerId);
        pendingHandlers_.erase(handlerId);
    } catch (const CClientConnectorDisconnectedException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
        pendingHandlers_.insert(handlerId);
    }
}

void CConfigServerStatusController::SendFtolSettingsUpdated() {
    try {
        ConnectedEndpoint().SendFtolSettingsUpdated();
        ftolNoticePending_ = false;
    } catch (const CClientConnectorDisconnectedException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
        ftolNoticePending_ = true;
    }
}

void CConfigServerStatusController::SendPasswordUpdateResponse(int32_t sourceId, bool success) {
    try {
        ConnectedEndpoint().SendPasswordUpdateResponse(sourceId, success);
    } catch (const CClientConnectorDisconnectedException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
    }
}

void CConfigServerStatusController::SendPendingRequests() {
    if (ftolNoticePending_) {
        btl::LogInfo("Sending pending ftol settings update");
        SendFtolSettingsUpdated();
        // The settings notice supersedes the restarts.
        kernelRestartPending_ = false;
        pendingHandlers_.clear();
    } else if (kernelRestartPending_) {
        btl::LogInfo("Sending pending kernel restart request");
        RequestKernelRestart();
        pendingHandlers_.clear();
    } else if (!pendingHandlers_.empty()) {
        btl::LogInfo("Sending pending handler restart requests");
        std::set<int32_t> handlers;
        handlers.swap(pendingHandlers_);
        for (int32_t id : handlers) RequestHandlerRestart(id);
    }
}

void CConfigServerStatusController::OnTimer() {
    if (logHelper_) nvllog::CLoggingProc::Instance()->Tick();
    if (!acceptor_) return;
    try {
        acceptor_->Endpoint()->TimerTick_();
    } catch (const CClientConnectorDisconnectedException&) {
        // No Status Server has connected yet.
    }
    SendPendingRequests();
}

void CConfigServerStatusController::SetLastChange(const std::string& user) {
    Item(88)->SetData(static_cast<int64_t>(std::time(nullptr)));
    Item(89)->SetData(user);
}

void CConfigServerStatusController::SetScheduledStatus(int64_t applyTime, const std::string& user) {
    Item(90)->SetData(applyTime);
    Item(91)->SetData(user);
}

void CConfigServerStatusController::SetLockStatus(bool locked, const std::string& user) {
    Item(92)->SetData(static_cast<uint32_t>(locked ? 1 : 0));
    Item(93)->SetData(user);
}

void CConfigServerStatusController::SetPasswordExpiryStatus(bool applies, int32_t days) {
    Item(142)->SetData(static_cast<int32_t>(applies ? 1 : 0));
    Item(143)->SetData(applies ? days : int32_t{-1});
}

// --- the status flow ---

void CConfigServerStatusController::StatusAndControlOnWriteMsg() {
    if (!acceptor_) return;
    while (CStatusDataItem* item = tracker_->GetFirstUpdate()) {
        tracker_->PopFront();
        // Nobody listens any more, or there is nothing to tell: try the next one.
        if (!item->HasSubscriptions() || !HasValue(*item)) continue;
        CStatusXact xact;
        Value(*item, xact);
        const auto& recipients = item->GetRecipientsVec();
        SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                                 ESendMsg{});
        return;
    }
}

void CConfigServerStatusController::SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                                             const CStatusXact& xact, ESendMsg) {
    try {
        ConnectedEndpoint().SendStatus(recipients, xact);
    } catch (const std::exception& e) {
        btl::LogWarn("Failed to send status and control transaction - %s", e.what());
    }
}

void CConfigServerStatusController::OnStatusRemove(CStatusDataItem& item) {
    CStatusXact xact;
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Remove).BuildRemove(PathOf(item));
    const auto recipients = item.GetRecipientsVec();
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             ESendMsg{});
}

void CConfigServerStatusController::OnStatusXactEnded(const CStatusDataItem&) {
    if (!acceptor_) return;
    try {
        ConnectedEndpoint().RequestWrite();
    } catch (const CClientConnectorDisconnectedException&) {
        // The queued changes wait for the next link.
    }
}

// --- subscriptions ---

void CConfigServerStatusController::UnsubscribeAll(int32_t source) {
    subscriptions_->UnsubscribeAll(source);
}

void CConfigServerStatusController::UnsubscribeEveryone() {
    subscriptions_->UnsubscribeEveryone();
}

void CConfigServerStatusController::AppendSubItems(CStatusDataItem& item, int32_t source,
                                                   CStatusXact& xact) {
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        CStatusDataItem& sub = *it->second;
        Add(sub, xact);
        if (HasValue(sub)) Value(sub, xact);
        subscriptions_->Subscribe(sub, source, true);
        if (IsGroupType(sub)) EndAdd(sub, xact);
    }
}

void CConfigServerStatusController::UnsubscribeSubItems(CStatusDataItem& item, int32_t source) {
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it)
        subscriptions_->Subscribe(*it->second, source, false);
}

void CConfigServerStatusController::SendItemAlone(CStatusEndpoint& endpoint, int32_t source,
                                                  CStatusDataItem& item, bool subscribe) {
    CStatusXact add;
    Add(item, add);
    endpoint.SendStatus(To(source), add);
    if (HasValue(item)) {
        CStatusXact value;
        Value(item, value);
        endpoint.SendStatus(To(source), value);
    }
    if (subscribe) subscriptions_->Subscribe(item, source, true);
}

void CConfigServerStatusController::OnSubscription(CStatusEndpoint& endpoint, int32_t source,
                                                   const HierarchyItemID& path, bool open) {
    CStatusDataItem* root = model_.GetStatusRoot();
    CStatusDataItem* item = nullptr;
    if (path.size() >= 2) {
        item = root->GetSubItem(path, true);
    } else if (path.size() == 1) {
        if (path[0] == root->GetIndex()) {
            item = root;
        } else {
            btl::LogErr("Attempt to subscribe to unknown root item %d by client %d",
                        static_cast<int32_t>(path[0]), source);
        }
    }
    if (item == nullptr) {
        std::string text;
        nvlstatus::CStatusModelHelpers::VectorToString(path, text);
        btl::LogDbg("Unable to locate requested status data item [%s]. Requesting peer [%d]",
                    text.c_str(), source);
        endpoint.SubscriptionAnswer(source, path, false);
        return;
    }
    const HierarchyItemID own = PathOf(*item);
    if (!open) {
        // Groups, controls and data items stay with the subscriber; anything else is taken back.
        const uint32_t type = item->GetStatusItemType();
        if (type < nvlstatus::ItemGroup || type > nvlstatus::Other) {
            CStatusXact remove;
            CStatusXactBuilder(*item, remove, CStatusXactBuilder::xact_Remove).BuildRemove(own);
            endpoint.SendStatus(To(source), remove);
        }
        subscriptions_->Subscribe(*item, source, false);
        // What opening the item subscribed to goes with it: a group's members, or the groups
        // and controls an item offers. Left alone they would go on sending.
        if (item->GetStatusItemType() == nvlstatus::ItemGroup) {
            UnsubscribeSubItems(*item, source);
        } else {
            for (uint64_t collectionIndex : {c_groupCollection, c_controlCollection}) {
                if (CStatusDataItem* collection = item->GetSubItem(collectionIndex, true))
                    UnsubscribeSubItems(*collection, source);
            }
        }
        return;
    }
    if (item->GetStatusItemType() == nvlstatus::ItemGroup) {
        // A group comes whole: its members with their values, each subscribed to.
        CStatusXact xact;
        Add(*item, xact);
        AppendSubItems(*item, source, xact);
        EndAdd(*item, xact);
        endpoint.SendStatus(To(source), xact);
        endpoint.SubscriptionAnswer(source, own, item->GetSubItemCount() != 0);
        return;
    }
    SendItemAlone(endpoint, source, *item, false);
    // An item with groups or controls offers those; the subscriber then asks for each.
    bool anyFound = false;
    bool anyMembers = false;
    for (uint64_t collectionIndex : {c_groupCollection, c_controlCollection}) {
        CStatusDataItem* collection = item->GetSubItem(collectionIndex, true);
        if (collection == nullptr) continue;
        anyFound = true;
        anyMembers = anyMembers || collection->GetSubItemCount() != 0;
        CStatusXact xact;
        AppendSubItems(*collection, source, xact);
        endpoint.SendStatus(To(source), xact);
    }
    if (anyFound) {
        endpoint.SubscriptionAnswer(source, own, anyMembers);
        return;
    }
    SendItemAlone(endpoint, source, *item, true);
    endpoint.SubscriptionAnswer(source, own, true);
}

// --- the System Manager's role decision ---

void CConfigServerStatusController::ApplyStatus(const CStatusXact& xact) {
    nvlstatus::CStatusXactApplicator applicator(*model_.GetStatusRoot());
    xact.Apply(&applicator);
    // The System Manager's items arrive added or edited; a changed value is a decision.
    CStatusDataItem* root = model_.GetStatusRoot();
    CStatusDataItem* available = root->GetSubItem(c_itemActiveAvailable, true);
    if (available != nullptr && HasValue(*available)) {
        const int32_t value = RoleValue(*available);
        if (value != lastAvailable_) {
            lastAvailable_ = value;
            if (value != 0) OnActiveAvailable();
        }
    }
    CStatusDataItem* active = root->GetSubItem(c_itemActive, true);
    if (active != nullptr && HasValue(*active)) {
        const int32_t value = RoleValue(*active);
        if (value != lastActive_) {
            lastActive_ = value;
            OnActiveDecision(value != 0);
        }
    }
}

void CConfigServerStatusController::OnActiveAvailable() {
    HierarchyItemID path;
    path.push_back(1);
    path.push_back(c_itemActive);
    try {
        ConnectedEndpoint().OpenSubscription(CStatusEndpoint::c_sourceSysMgr, path);
    } catch (const CClientConnectorDisconnectedException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
    }
}

void CConfigServerStatusController::OnActiveDecision(bool active) {
    const bool previous = CServerState::Instance().SetActive(active);
    if (active && !activeDecisionReceived_) {
        // The first decision for the active role always switches, even when already active.
        activeDecisionReceived_ = true;
    } else if (active == previous) {
        return;
    }
    if (activeConfiguration_ != nullptr)
        activeConfiguration_->PostWorkItem(std::make_unique<CWorkItemFtolStateChangeFromShell>());
}
