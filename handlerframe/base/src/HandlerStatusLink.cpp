// The handler's side of the status-and-control link: subscriptions to its status tree, the
// images they receive and the changes that follow.

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroCore/StatusXactApplicator.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

using nvlstatus::CStatusDataItem;
using nvlstatus::CStatusXact;
using nvlstatus::CStatusXactBuilder;

// The item's address as peers see it: 1 and 2 (the place of the handlers in the Kernel's
// tree), then the path from the handler's root.
HierarchyItemID AddressOf(const CStatusDataItem& item) {
    HierarchyItemID id;
    item.BuildMachineReadableID(id);
    id.insert(id.begin(), {1, 2});
    return id;
}

std::string Dotted(const HierarchyItemID& path) {
    std::string text;
    for (std::uint64_t index : path) {
        if (!text.empty()) text += '.';
        text += std::to_string(index);
    }
    return text;
}

void AddOf(CStatusDataItem& item, CStatusXact& xact) {
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Add).BuildAdd(AddressOf(item));
}

void EndAddOf(CStatusDataItem& item, CStatusXact& xact) {
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_EndAdd).BuildEndAdd();
}

void ValueOf(CStatusDataItem& item, CStatusXact& xact) {
    if (item.GetDataType() == nvlstatus::CNVLStatusVariant::type_None) return;
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Edit).BuildEdit(AddressOf(item));
}

bool CarriesNoRemove(const CStatusDataItem& item) {
    const auto type = item.GetStatusItemType();
    return item.IsGroup() || type == nvlstatus::ControlOnly || type == nvlstatus::Other;
}

}  // namespace

void CHandlerBaseImpl::OnConnectionStatus(TClientConnector<CStatusAndControlEP>& connector,
                                          bool connected) {
    if (!connected) {
        // The peers behind the Kernel are gone with the link; a new link starts afresh.
        m_statusSubscribers.clear();
        return;
    }
    std::printf(
        "CONNECTED to Kernel (status and control)\nBROADCAST Status Provider[%d] ready "
        "(status)\n",
        static_cast<int>(m_id));
    std::fflush(stdout);
    btl::LogInfo("CONNECTED to Kernel (status and control)");
    try {
        connector.Endpoint()->OnConnected();
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to send status and control transaction - %s", error.what());
    }
}

void CHandlerBaseImpl::Subscribe(CStatusDataItem& item, std::int32_t client) {
    if (!item.IsSubscribedTo(client)) item.AddRecipient(client);
    m_statusSubscribers[client].insert(&item);
    if (item.GetStatusItemType() == nvlstatus::Record) OnRecordItemSubscribed(item);
}

void CHandlerBaseImpl::Unsubscribe(CStatusDataItem& item, std::int32_t client) {
    item.RemoveRecipient(client);
    auto entry = m_statusSubscribers.find(client);
    if (entry != m_statusSubscribers.end()) {
        entry->second.erase(&item);
        if (entry->second.empty()) m_statusSubscribers.erase(entry);
    }
    if (item.IsGroup()) return;  // a group's members are filed under their owner too
    std::vector<CStatusDataItem*> subscribed;
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        if (it->second->IsSubscribedTo(client)) subscribed.push_back(it->second);
    }
    for (CStatusDataItem* sub : subscribed) Unsubscribe(*sub, client);
    if (item.GetStatusItemType() == nvlstatus::Record && !item.HasSubscriptions())
        OnRecordItemUnwatched(item);
}

void CHandlerBaseImpl::RemoveStatusSubscriberSubscription(std::int32_t client) {
    auto entry = m_statusSubscribers.find(client);
    if (entry == m_statusSubscribers.end()) return;
    std::vector<CStatusDataItem*> unwatched;
    for (CStatusDataItem* item : entry->second) {
        item->RemoveRecipient(client);
        if (item->GetStatusItemType() == nvlstatus::Record && !item->HasSubscriptions())
            unwatched.push_back(item);
    }
    m_statusSubscribers.erase(entry);
    for (CStatusDataItem* item : unwatched) OnRecordItemUnwatched(*item);
}

void CHandlerBaseImpl::OnStatusSubscription(nvlstatus::CStatusProviderStatusDataCodec& codec,
                                            std::int32_t client, const HierarchyItemID& path,
                                            bool subscribe, bool members) {
    const std::int32_t ids[1] = {client};
    const nvldata::CRecipients toClient{ids, 1};
    CStatusDataItem* root = m_statusManager->GetStatusRoot();
    HierarchyItemID local(path.size() > 2 ? path.begin() + 2 : path.end(), path.end());
    CStatusDataItem* item = nullptr;
    if (root != nullptr && local.size() > 1) {
        item = root->GetSubItem(local, true);
    } else if (root != nullptr && local.size() == 1) {
        if (local[0] != root->GetIndex()) {
            btl::LogErr("Attempt to subscribe to unknown root item %d by client %d",
                        static_cast<int>(local[0]), static_cast<int>(client));
            return;
        }
        item = root;
    }
    if (item == nullptr) {
        btl::LogDbg("Unable to locate requested status data item [%s]. Requesting peer [%d]",
                    Dotted(path).c_str(), static_cast<int>(client));
        codec.SubscriptionRequestOK(toClient, path, false);
        return;
    }
    const HierarchyItemID address = AddressOf(*item);
    CStatusXact xact;
    if (!subscribe) {
        Unsubscribe(*item, client);
        if (!CarriesNoRemove(*item)) {
            xact.Remove(address);
            codec.Send(toClient, xact);
        }
        return;
    }
    if (item->IsGroup()) {
        BuildGroupImage(*item, client, xact);
        codec.Send(toClient, xact);
        codec.SubscriptionRequestOK(toClient, address, true);
        return;
    }
    // A watched record shows its statistics groups, in the image the client is sent now.
    if (item->GetStatusItemType() == nvlstatus::Record) CreateRecordGroups(*item);
    AddOf(*item, xact);
    if (CStatusDataItem* naming = const_cast<CStatusDataItem*>(item->GetNamingItem())) {
        AddOf(*naming, xact);
        ValueOf(*naming, xact);
        Subscribe(*naming, client);
    }
    ValueOf(*item, xact);
    Subscribe(*item, client);
    (void)members;  // the member lists of groups and controls come with the record items
    codec.Send(toClient, xact);
    codec.SubscriptionRequestOK(toClient, address, true);
}

void CHandlerBaseImpl::BuildGroupImage(CStatusDataItem& group, std::int32_t client,
                                       CStatusXact& xact) {
    AddOf(group, xact);
    Subscribe(group, client);
    std::vector<CStatusDataItem*> valued;
    std::vector<CStatusDataItem*> naming;
    for (auto it = group.GetSubItemBegin(); it != group.GetSubItemEnd(); ++it) {
        CStatusDataItem& member = *it->second;
        AddOf(member, xact);
        Subscribe(member, client);
        if (member.IsGroup()) EndAddOf(member, xact);
        if (const CStatusDataItem* name = member.GetNamingItem()) {
            naming.push_back(const_cast<CStatusDataItem*>(name));
        }
        if (member.GetDataType() != nvlstatus::CNVLStatusVariant::type_None) {
            valued.push_back(&member);
        }
    }
    EndAddOf(group, xact);
    for (CStatusDataItem* name : naming) {
        AddOf(*name, xact);
        ValueOf(*name, xact);
        Subscribe(*name, client);
    }
    for (CStatusDataItem* member : valued) ValueOf(*member, xact);
}

void CHandlerBaseImpl::OnStatusImageRequest(nvlstatus::CStatusProviderStatusDataCodec& codec,
                                            std::int32_t client, const HierarchyItemID& path) {
    CStatusDataItem* root = m_statusManager->GetStatusRoot();
    if (root == nullptr) return;
    CStatusDataItem* item = path.size() > 1 ? root->GetSubItem(path, true)
                            : (path.size() == 1 && path[0] == root->GetIndex()) ? root
                                                                                : nullptr;
    if (item == nullptr) return;
    CStatusXact xact;
    CStatusXactBuilder(*item, xact, CStatusXactBuilder::xact_AddSubItems)
        .BuildXact(AddressOf(*item));
    const std::int32_t ids[1] = {client};
    codec.Send(nvldata::CRecipients{ids, 1}, xact);
}

void CHandlerBaseImpl::StatusAndControlOnWriteMsg(
    nvlstatus::CStatusProviderStatusDataCodec& codec) {
    while (CStatusDataItem* item = m_statusTracker->GetFirstUpdate()) {
        m_statusTracker->PopFront();
        if (!item->HasSubscriptions()) continue;
        CStatusXact xact;
        ValueOf(*item, xact);
        const auto& recipients = item->GetRecipientsVec();
        codec.Send(nvldata::CRecipients{recipients.data(), recipients.size()}, xact);
        break;
    }
}

void CHandlerBaseImpl::SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                                const CStatusXact& xact,
                                                nvlstatus::IStatusTrackerIf::ESendMsg) {
    try {
        if (!m_statusConnector) throw CClientConnectorDisconnectedException("Codec not available");
        m_statusConnector->Endpoint()->GetCodec().Send(recipients, xact);
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to send status and control transaction - %s", error.what());
    }
}

void CHandlerBaseImpl::OnStatusRemove(CStatusDataItem& item) {
    CStatusXact xact;
    xact.Remove(AddressOf(item));
    const auto recipients = item.GetRecipientsVec();
    for (auto& entry : m_statusSubscribers) entry.second.erase(&item);
    // The item's records (or the item itself) are no longer watched.
    HierarchyItemID gone;
    item.BuildMachineReadableID(gone);
    std::erase_if(m_subscribedRecords, [&](const HierarchyItemID& record) {
        return record.size() >= gone.size() && std::equal(gone.begin(), gone.end(), record.begin());
    });
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             nvlstatus::IStatusTrackerIf::ESendMsg{});
}

void CHandlerBaseImpl::OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) {
    CStatusXact xact;
    xact.RemoveFromGroup(AddressOf(item), AddressOf(group));
    const auto& recipients = group.GetRecipientsVec();
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             nvlstatus::IStatusTrackerIf::ESendMsg{});
}

void CHandlerBaseImpl::OnStatusXactEnded(const CStatusDataItem&) {
    if (!m_statusConnector || !m_statusConnector->IsConnected()) return;
    try {
        m_statusConnector->Endpoint()->GetCodec().GetDriver().WriteMsg();
    } catch (const std::exception&) {
        // The link went down meanwhile; the change waits in the tracker.
    }
}

void CHandlerBaseImpl::OnStatusAddSubItem(CStatusDataItem& group, CStatusDataItem& member) {
    CStatusXact xact;
    AddOf(group, xact);
    AddOf(member, xact);
    EndAddOf(group, xact);
    if (CStatusDataItem* naming = const_cast<CStatusDataItem*>(member.GetNamingItem())) {
        AddOf(*naming, xact);
        ValueOf(*naming, xact);
    }
    ValueOf(member, xact);
    for (std::int32_t client : std::vector<std::int32_t>(group.GetRecipientsVec())) {
        Subscribe(member, client);
        if (auto* naming = const_cast<CStatusDataItem*>(member.GetNamingItem())) {
            Subscribe(*naming, client);
        }
    }
    const auto& recipients = member.GetRecipientsVec();
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             nvlstatus::IStatusTrackerIf::ESendMsg{});
}

}  // namespace nvlhand::impl
