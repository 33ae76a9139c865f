#pragma once

// A message router joins the endpoints of one kind of link and forwards the framed messages
// that one endpoint reads to the endpoints its routing frame names, or, when it names none, to
// every endpoint of the target side (a peer router's broadcast leaves the source out). When an
// endpoint leaves, the endpoints of its target side receive CPeerDiscoMsg with its ID. The
// router never decodes a message and never copies it: the same routing message is written once
// per recipient with its sender and recipient set.
//
// Kinds: 0 peer (every endpoint on side 0, talking to each other), 1 two-sided (side 0 talks to
// side 1 and back). Destinations are not owned: a destination leaves (RemoveDest) before its
// owner deletes its link.
//
// Threads: Route runs on the source's thread and writes to destinations of other threads (their
// message drivers serialise writers); adds and removes on one side exclude routing into it.

#include <Brantel/BTLPersist.h>
#include <PlexaroCore/KernelRoutingMsg.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ServerFramework/BTLReaderWriterLock.h"

class IMsgRouterDest {
public:
    virtual uint32_t GetEndpointId() const = 0;
    virtual uint32_t GetSide() const = 0;
    // Writes `message` on the endpoint's link. Without `wait` only when the writer is free at
    // once, answering whether it was written; with `wait` always, answering true.
    virtual bool Send(const btl::IBTLIpcMsg& message, bool wait) = 0;

protected:
    ~IMsgRouterDest() = default;
};

// Tells an endpoint that the peer with this ID has gone. Message ID 1; the body is the peer's
// routing information (its ID, packed).
class CPeerDiscoMsg : public btl::IBTLIpcMsg {
public:
    static constexpr uint32_t c_msgId = 1;

    explicit CPeerDiscoMsg(int32_t peerId = -1) : m_peerId(peerId) {}
    uint32_t GetMsgId() const override { return c_msgId; }
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    int32_t GetPeerId() const { return m_peerId; }

private:
    int32_t m_peerId;
};

class CMsgRouter {
public:
    enum EKind : uint32_t { ePeer = 0, eTwoSided = 1 };

    CMsgRouter(uint32_t kind, const char* name);
    CMsgRouter(const CMsgRouter&) = delete;
    CMsgRouter& operator=(const CMsgRouter&) = delete;

    uint32_t GetKind() const { return m_kind; }
    const std::string& GetName() const { return m_name; }

    // Adds the destination, replacing one with the same ID. A destination on a side the router
    // does not have (side 1 of a peer router, any side above 1) is refused with an error entry;
    // answers whether it was added.
    bool AddDest(IMsgRouterDest* dest);
    // Removes the entry with the destination's ID; when one was removed, the target side hears
    // of it (NotifyPeerDisconnect).
    void RemoveDest(IMsgRouterDest* dest);
    void NotifyPeerDisconnect(IMsgRouterDest* dest);
    // Forwards `message` (read and parsed by `source`) as described above.
    void Route(IMsgRouterDest* source, nvlipcrt::CKernelRoutingMsg& message);

    size_t GetDestCount(uint32_t side) const;

private:
    using Table = std::vector<std::pair<uint32_t, IMsgRouterDest*>>;

    static IMsgRouterDest* Find(const Table& table, uint32_t id);

    uint32_t m_kind;
    std::string m_name;
    int32_t m_targetSide[2];
    Table m_tables[2];
    mutable btl::BTLReaderWriterLock m_locks[2];
};
