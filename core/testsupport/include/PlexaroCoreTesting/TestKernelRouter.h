#pragma once

// A small stand-in for the Kernel's data routing, for tests and benchmarks: every link that
// joins it carries framed bodies (RoutingFrame.h); the router parses each frame without
// decoding the message and writes one delivered copy per recipient it knows, each led by the
// sender's handler ID and holding only the tear-offs meant for that recipient.
//
// A link's handler ID is given when the link is added, or learnt from the link's first
// message, a hello (c_helloMsgId, body: the 4-byte handler ID). Recipients that have no link
// are skipped; a frame with no recipients goes to every other link. A malformed frame is
// logged and not routed; the link stays.
//
// Owns the drivers and, when asked, the IO objects of its links; runs on one thread.

#include <PlexaroCore/KernelRoutingMsg.h>

#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nvldata::testing {

inline constexpr std::uint32_t c_helloMsgId = 0x7FFF0001;

// The hello a peer sends first on an anonymous link.
class CHelloMsg : public btl::IBTLIpcMsg {
public:
    explicit CHelloMsg(std::int32_t handlerId = -1) : m_handlerId(handlerId) {}
    std::uint32_t GetMsgId() const override { return c_helloMsgId; }
    void Stream(btl::IBTLOutStream& out) const override { out.WriteInt(m_handlerId); }
    void Stream(btl::IBTLInStream& in) override { in.ReadInt(m_handlerId); }
    std::int32_t GetHandlerId() const { return m_handlerId; }

private:
    std::int32_t m_handlerId;
};

class CTestKernelRouter : public btl::IBTLIpcMsgDriverExSink {
public:
    CTestKernelRouter() = default;
    CTestKernelRouter(const CTestKernelRouter&) = delete;
    CTestKernelRouter& operator=(const CTestKernelRouter&) = delete;
    ~CTestKernelRouter() override;

    // A link of a known handler; `io` is not owned.
    void AddLink(btl::IBTLIpcIO* io, std::int32_t handlerId);
    // A link that names its handler with a hello; the router owns `io`.
    void AddOwnedLink(std::unique_ptr<btl::IBTLIpcIO> io);

    // Handlers that have said hello (or were added with an ID) and are still linked.
    std::size_t GetLinkedCount() const { return m_linked.load(); }
    bool IsLinked(std::int32_t handlerId) const;
    std::uint64_t GetRoutedCount() const { return m_routed; }
    std::uint64_t GetDroppedCount() const { return m_dropped; }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    struct Link {
        std::unique_ptr<btl::IBTLIpcIO> owned;
        std::unique_ptr<btl::BTLIpcMsgDriverEx> driver;
        std::int32_t handlerId = -1;
        bool open = true;
    };

    Link& NewLink(btl::IBTLIpcIO* io);
    Link* Find(btl::BTLIpcMsgDriverEx* driver);
    void Deliver(std::int32_t sender, std::int32_t recipient);

    std::vector<std::unique_ptr<Link>> m_links;
    std::map<std::int32_t, Link*> m_byHandler;
    nvlipcrt::CKernelRoutingMsg m_message;
    std::atomic<std::size_t> m_linked{0};
    std::uint64_t m_routed = 0;
    std::uint64_t m_dropped = 0;
};

}  // namespace nvldata::testing

namespace nvldata::testing {

// Runs a CTestKernelRouter behind a local-channel listener on the calling thread's event loop,
// until Stop (from any thread). Every accepted link joins the router and names its handler
// with a hello.
class CRouterLoop {
public:
    CRouterLoop() = default;
    CRouterLoop(const CRouterLoop&) = delete;
    CRouterLoop& operator=(const CRouterLoop&) = delete;

    // Listens on `address` and runs until Stop. False when the address cannot be listened on.
    bool Run(const std::string& address);
    // Ends Run; harmless before Run has started (Run then returns at once).
    void Stop();
    bool IsListening() const { return m_listening.load(); }
    // Read only while the loop is stopped, except GetLinkedCount.
    CTestKernelRouter& Router() { return m_router; }

private:
    CTestKernelRouter m_router;
    std::atomic<bool> m_listening{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<void*> m_eventManager{nullptr};
};

}  // namespace nvldata::testing
