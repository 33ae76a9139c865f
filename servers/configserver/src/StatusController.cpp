#include "StatusController.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroCore/StatusXactApplicator.h>

#include <ctime>
#include <limits>

#include "ConfigService.h"
#include "WorkItems.h"

namespace {

using nvlstatus::CStatusDataItem;

constexpr uint64_t c_componentItem = 3;
constexpr uint64_t c_itemWarnings = 58;
constexpr uint64_t c_itemErrors = 59;
constexpr uint64_t c_itemActiveAvailable = 78;
constexpr uint64_t c_itemActive = 79;

struct ItemDef {
    uint64_t index;
    uint16_t metadataId;
    uint16_t controlId;
};

// The groups of the server's own status, under the component item.
constexpr ItemDef c_changeGroup = {84, 96, 399};
constexpr ItemDef c_changeItems[] = {{88, 99, 10},  {89, 100, 10}, {90, 101, 10},
                                     {91, 102, 10}, {92, 103, 10}, {93, 104, 10}};
constexpr ItemDef c_passwordGroup = {141, 96, 399};
constexpr ItemDef c_passwordItems[] = {{142, 139, 10}, {143, 140, 10}};

const char* const c_linkName = "Config Server-Status Server Connection";

CStatusDataItem* AddChild(CStatusDataItem& parent, const ItemDef& def,
                          nvlstatus::CStatusChangeNotifier* notifier) {
    auto* item = new CStatusDataItem(def.index, def.metadataId, def.controlId, nvlstatus::Other,
                                     nvlstatus::posProcessSubItem, &parent, notifier);
    parent.AddSubItem(item, def.index);
    return item;
}

HierarchyItemID PathOf(const CStatusDataItem& item) {
    HierarchyItemID path;
    item.BuildMachineReadableID(path);
    return path;
}

bool HasValue(const CStatusDataItem& item) {
    return item.GetDataType() != nvlstatus::CNVLStatusVariant::type_None;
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

CConfigServerStatusController::CConfigServerStatusController(btl::BTLEventManager* eventManager,
                                                             IWorkItemPoster* activeConfiguration)
    : eventManager_(eventManager), activeConfiguration_(activeConfiguration) {
    BuildModel();
    model_.GetNotifier()->Register(*this);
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
    acceptor_.reset();
    model_.GetNotifier()->Deregister(*this);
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

void CConfigServerStatusController::BuildModel() {
    model_.SetStatusRoot(new CStatusDataItem(1, 0, 0, nvlstatus::Process, nvlstatus::posProcess,
                                             nullptr, model_.GetNotifier()));
    CStatusDataItem* component =
        model_.AddSubItem(c_componentItem, 0, 0, nvlstatus::Other, nvlstatus::posProcessSubItem);
    AddChild(*component, {c_itemWarnings, 0, 0}, model_.GetNotifier())->SetData(int32_t{0}, false);
    AddChild(*component, {c_itemErrors, 0, 0}, model_.GetNotifier())->SetData(int32_t{0}, false);
    CStatusDataItem* change = AddChild(*component, c_changeGroup, model_.GetNotifier());
    for (const ItemDef& def : c_changeItems) AddChild(*change, def, model_.GetNotifier());
    Item(88)->SetData(int64_t{0}, false);
    Item(89)->SetData(std::string(), false);
    Item(90)->SetData(int64_t{0}, false);
    Item(91)->SetData(std::string(), false);
    Item(92)->SetData(uint32_t{0}, false);
    Item(93)->SetData(std::string(), false);
    CStatusDataItem* password = AddChild(*component, c_passwordGroup, model_.GetNotifier());
    for (const ItemDef& def : c_passwordItems) AddChild(*password, def, model_.GetNotifier());
    Item(143)->SetData(int32_t{0}, false);
}

CStatusDataItem* CConfigServerStatusController::Item(uint64_t index) {
    CStatusDataItem* component = model_.GetStatusRoot()->GetSubItem(c_componentItem, true);
    if (component == nullptr) return nullptr;
    if (CStatusDataItem* direct = component->GetSubItem(index, true)) return direct;
    for (uint64_t group : {c_changeGroup.index, c_passwordGroup.index}) {
        CStatusDataItem* parent = component->GetSubItem(group, true);
        if (parent == nullptr) continue;
        if (CStatusDataItem* found = parent->GetSubItem(index, true)) return found;
    }
    return nullptr;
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

void CConfigServerStatusController::ApplyStatus(const nvlstatus::CStatusXact& xact) {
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

namespace {

void RemoveRecipientBelow(CStatusDataItem& item, int32_t source) {
    item.RemoveRecipient(source);
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it)
        RemoveRecipientBelow(*it->second, source);
}

}  // namespace

void CConfigServerStatusController::UnsubscribeAll(int32_t source) {
    RemoveRecipientBelow(*model_.GetStatusRoot(), source);
}

void CConfigServerStatusController::OnStatusEdit(CStatusDataItem& item) {
    const uint64_t index = item.GetIndex();
    // The System Manager's items are read once its transaction has been applied.
    if (index == c_itemActiveAvailable || index == c_itemActive) return;
    // Subscribers hear of every change of an item they subscribed to.
    if (item.GetRecipientsVec().empty() || !HasValue(item)) return;
    try {
        CStatusEndpoint& endpoint = ConnectedEndpoint();
        nvlstatus::CStatusXact xact;
        nvlstatus::CStatusXactBuilder(item, xact, nvlstatus::CStatusXactBuilder::xact_Edit)
            .BuildXact(PathOf(item));
        endpoint.SendStatus(item.GetRecipientsVec(), xact);
    } catch (const std::exception& e) {
        btl::LogWarn("Failed to send status and control transaction - %s", e.what());
    }
}

void CConfigServerStatusController::SendImage(CStatusEndpoint& endpoint, int32_t source,
                                              CStatusDataItem& item, const HierarchyItemID& path) {
    nvlstatus::CStatusXact xact;
    nvlstatus::CStatusXactBuilder(item, xact, nvlstatus::CStatusXactBuilder::xact_Add)
        .BuildXact(path);
    if (HasValue(item)) {
        nvlstatus::CStatusXactBuilder(item, xact, nvlstatus::CStatusXactBuilder::xact_Edit)
            .BuildXact(path);
    }
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        CStatusDataItem& sub = *it->second;
        const HierarchyItemID subPath = PathOf(sub);
        nvlstatus::CStatusXactBuilder(sub, xact, nvlstatus::CStatusXactBuilder::xact_Add)
            .BuildXact(subPath);
        if (HasValue(sub)) {
            nvlstatus::CStatusXactBuilder(sub, xact, nvlstatus::CStatusXactBuilder::xact_Edit)
                .BuildXact(subPath);
        }
        sub.AddRecipient(source);
        nvlstatus::CStatusXactBuilder(sub, xact, nvlstatus::CStatusXactBuilder::xact_EndAdd)
            .BuildXact(subPath);
    }
    nvlstatus::CStatusXactBuilder(item, xact, nvlstatus::CStatusXactBuilder::xact_EndAdd)
        .BuildXact(path);
    item.AddRecipient(source);
    endpoint.SendStatus({source}, xact);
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
        for (size_t i = 0; i < path.size(); ++i) {
            if (i != 0) text += '.';
            text += std::to_string(path[i]);
        }
        btl::LogDbg("Unable to locate requested status data item [%s]. Requesting peer [%d]",
                    text.c_str(), source);
        endpoint.SubscriptionAnswer(source, path, false);
        return;
    }
    if (!open) {
        item->RemoveRecipient(source);
        for (auto it = item->GetSubItemBegin(); it != item->GetSubItemEnd(); ++it)
            it->second->RemoveRecipient(source);
        return;
    }
    const HierarchyItemID own = PathOf(*item);
    SendImage(endpoint, source, *item, own);
    endpoint.SubscriptionAnswer(source, own, item->GetSubItemCount() != 0);
}
