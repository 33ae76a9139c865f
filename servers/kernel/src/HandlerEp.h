#pragma once

// One of a handler's links to the Kernel: data ("lx:localhost:kdep<ID>"), status data
// ("ksep"), status control ("kcep") or feedback ("kfep"). The Kernel listens; the handler
// connects, and a later connection replaces the earlier one. Every message read is handed to
// the message router of the link's kind, which forwards it by its routing frame; the router
// writes messages for this handler through Send. The control link is also pinged every 3 s,
// reports its connection to the Kernel status task and carries the fault-tolerance
// activation. A message whose routing frame cannot be parsed drops the link with an error.
//
// Threads: a pool task on the thread of its kind's task ID; Send is called by the router from
// the threads of the other endpoints and relies on the driver's write lock.

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroCore/KernelRoutingMsg.h>
#include <ServerFramework/KernelMsg.h>
#include <ServerFramework/MsgRouter.h>
#include <ServerFramework/TaskAdapter.h>

#include <cstdint>
#include <memory>
#include <string>

class CHandlerEp : public ITaskAdapterImpl,
                   public btl::IBTLIpcAcceptorSink,
                   public btl::IBTLIpcMsgDriverExSink,
                   public IMsgRouterDest,
                   public itm::ITaskMsgEpSink<CKernelMsg> {
public:
    enum EKind : uint32_t { eData = 0, eStatusData = 1, eStatusControl = 2, eFeedback = 3 };

    // Throws BTLException when the handler's address does not parse.
    CHandlerEp(uint32_t kind, const std::string& name, int32_t id);
    ~CHandlerEp();
    CHandlerEp(const CHandlerEp&) = delete;
    CHandlerEp& operator=(const CHandlerEp&) = delete;

    void Submit(thrdpool::CThreadPool& pool);

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override { m_task = nullptr; }
    void OnTimer() override;

    void OnIpcAccept(btl::IBTLIpcIO* io) override;

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}
    void OnIpcDriverPingReply(btl::BTLIpcMsgDriverEx* driver, uint32_t value) override;

    uint32_t GetEndpointId() const override { return static_cast<uint32_t>(m_id); }
    uint32_t GetSide() const override { return 0; }
    bool Send(const btl::IBTLIpcMsg& message, bool wait) override;

    void OnTaskMsgs(itm::TTaskMsgEp<CKernelMsg>* endpoint, uint32_t count) override;

private:
    void DropLink();

    uint32_t m_kind;
    CTaskAdapter* m_task = nullptr;
    std::string m_name;
    int32_t m_id;
    btl::BTLIpcAddress m_address;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    nvlipcrt::CKernelRoutingMsg m_routingMsg;
    CMsgRouter* m_router;
    std::unique_ptr<CKernelMsgEp> m_endpoint;
    uint32_t m_lastPing = 0;
    uint32_t m_blockLimit;
    bool m_inRouter = false;
};
