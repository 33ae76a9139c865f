#include "ServerFramework/MsgRouter.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/RoutingFrame.h>

void CPeerDiscoMsg::Stream(btl::IBTLOutStream& out) const {
    nvlipcrt::CRoutingInfo(m_peerId).Stream(out);
}

void CPeerDiscoMsg::Stream(btl::IBTLInStream& in) {
    nvlipcrt::CRoutingInfo info;
    info.Stream(in);
    m_peerId = info.GetSenderId();
}

CMsgRouter::CMsgRouter(uint32_t kind, const char* name)
    : m_kind(kind), m_name(name != nullptr ? name : "") {
    if (kind == ePeer) {
        m_targetSide[0] = 0;
        m_targetSide[1] = -1;
    } else {
        m_targetSide[0] = 1;
        m_targetSide[1] = 0;
    }
}

IMsgRouterDest* CMsgRouter::Find(const Table& table, uint32_t id) {
    for (const auto& entry : table) {
        if (entry.first == id) return entry.second;
    }
    return nullptr;
}

bool CMsgRouter::AddDest(IMsgRouterDest* dest) {
    const uint32_t side = dest->GetSide();
    if (side > 1 || m_targetSide[side] < 0) {
        btl::LogErr(
            "Message router [%s]: endpoint %u reports side %u, which this router does not "
            "have; not added.",
            m_name.c_str(), dest->GetEndpointId(), side);
        return false;
    }
    btl::BTLWriteLockGuard guard(m_locks[side]);
    const uint32_t id = dest->GetEndpointId();
    for (auto& entry : m_tables[side]) {
        if (entry.first == id) {
            entry.second = dest;
            return true;
        }
    }
    m_tables[side].emplace_back(id, dest);
    return true;
}

void CMsgRouter::RemoveDest(IMsgRouterDest* dest) {
    const uint32_t side = dest->GetSide();
    if (side > 1) return;
    bool removed = false;
    {
        btl::BTLWriteLockGuard guard(m_locks[side]);
        Table& table = m_tables[side];
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->first == dest->GetEndpointId()) {
                table.erase(it);
                removed = true;
                break;
            }
        }
    }
    if (removed) NotifyPeerDisconnect(dest);
}

void CMsgRouter::NotifyPeerDisconnect(IMsgRouterDest* dest) {
    const uint32_t side = dest->GetSide();
    if (side > 1 || m_targetSide[side] < 0) return;
    const uint32_t target = static_cast<uint32_t>(m_targetSide[side]);
    const CPeerDiscoMsg message(static_cast<int32_t>(dest->GetEndpointId()));
    btl::BTLReadLockGuard guard(m_locks[target]);
    for (const auto& entry : m_tables[target]) entry.second->Send(message, true);
}

void CMsgRouter::Route(IMsgRouterDest* source, nvlipcrt::CKernelRoutingMsg& message) {
    const uint32_t side = source->GetSide();
    if (side > 1 || m_targetSide[side] < 0) return;
    const uint32_t target = static_cast<uint32_t>(m_targetSide[side]);
    const int32_t senderId = static_cast<int32_t>(source->GetEndpointId());
    const size_t count = message.GetRecipIdCount();

    if (count == 0) {
        btl::BTLReadLockGuard guard(m_locks[target]);
        for (const auto& entry : m_tables[target]) {
            if (m_kind == ePeer && entry.second == source) continue;
            message.PrepareWrite(senderId, static_cast<int32_t>(entry.first));
            entry.second->Send(message, true);
        }
        return;
    }

    // First pass: every recipient whose writer is free; busy ones wait for the second pass.
    // The marks are kept per thread and only grow, so routing allocates nothing once warm.
    thread_local std::vector<uint8_t> written;
    if (written.size() < count) written.resize(count);
    bool allWritten = true;
    for (size_t i = 0; i < count; ++i) {
        const int32_t recipient = message.GetRecipId(i);
        bool done = true;  // a recipient not connected is skipped
        {
            btl::BTLReadLockGuard guard(m_locks[target]);
            IMsgRouterDest* dest = Find(m_tables[target], static_cast<uint32_t>(recipient));
            if (dest != nullptr) {
                message.PrepareWrite(senderId, recipient);
                done = dest->Send(message, false);
            }
        }
        written[i] = done ? 1 : 0;
        allWritten = allWritten && done;
    }
    if (allWritten) return;
    for (size_t i = 0; i < count; ++i) {
        if (written[i] != 0) continue;
        const int32_t recipient = message.GetRecipId(i);
        btl::BTLReadLockGuard guard(m_locks[target]);
        IMsgRouterDest* dest = Find(m_tables[target], static_cast<uint32_t>(recipient));
        if (dest == nullptr) continue;  // gone meanwhile
        message.PrepareWrite(senderId, recipient);
        dest->Send(message, true);
    }
}

size_t CMsgRouter::GetDestCount(uint32_t side) const {
    if (side > 1) return 0;
    btl::BTLReadLockGuard guard(m_locks[side]);
    return m_tables[side].size();
}
