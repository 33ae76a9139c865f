#pragma once

// The Kernel's two Status Tool listeners and their subscriber endpoints. A status client (the
// Status Tool, StatusLink) connects to the status data address (default TCP 9403) and the status
// control address (default TCP 9404); the Kernel does not decode its protocol but switches it:
// each accepted connection becomes a pool task (CStatusEpTask) that reads framed messages and
// routes them through the "Status Data" or "Status Control" router to the handlers' status
// links, whose answers come back the same way.
//
// A frame that does not parse drops that subscriber's link with an error line; the Kernel goes
// on. A listening address that cannot be opened is fatal: the addresses are the Kernel's own.
//
// Threads: the acceptors run on the "Status Tool" thread definition (tasks 6 and 7); each
// endpoint on a thread of that definition (tasks 8 and 9); Send is called by the routers from
// the handlers' link threads.

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <PlexaroCore/KernelRoutingMsg.h>
#include <ServerFramework/MsgRouter.h>
#include <ServerFramework/TaskAdapter.h>
#include <ServerFramework/ThreadPool.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CStatusAcceptor : public ITaskAdapterImpl, public btl::IBTLIpcAcceptorSink {
public:
    enum EKind : uint32_t { eStatusData = 0, eStatusControl = 1 };

    // Reads the address (registry value "StatusDataAddress" or "StatusControlAddress" of the
    // Kernel's key; default TCP 9403 or 9404 on every interface). Throws
    // BTLStatusAddressException for an address that does not parse.
    explicit CStatusAcceptor(uint32_t kind);
    ~CStatusAcceptor();

    void Submit(thrdpool::CThreadPool& pool);
    const btl::BTLIpcAddress& GetAddress() const { return m_address; }

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override {}

    void OnIpcAccept(btl::IBTLIpcIO* io) override;

private:
    uint32_t m_kind;
    btl::BTLIpcAddress m_address;
    CTaskAdapter* m_adapter = nullptr;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    thrdpool::CThreadPool* m_pool = nullptr;
};

// One subscriber's connection: reads, parses and routes its messages, writes what the routers
// send it. Created by the pool from CStatusEpTaskParams, owned and deleted by the pool.
class CStatusEpTask : public thrdpool::ITask,
                      public btl::IBTLIpcMsgDriverExSink,
                      public IMsgRouterDest {
public:
    CStatusEpTask(uint32_t kind, std::unique_ptr<btl::IBTLIpcIO> io, thrdpool::ITaskEnv* env);
    ~CStatusEpTask() override;

    void Start() override;
    void Stop(uint32_t grace_ms) override;
    void OnThreadExit() override {}
    void OnTimer() override;

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override;
    // The close is taken up by the next timer tick, on this task's thread.
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}

    uint32_t GetEndpointId() const override { return m_id; }
    uint32_t GetSide() const override { return 1; }
    bool Send(const btl::IBTLIpcMsg& message, bool wait) override;

private:
    void Close();

    uint32_t m_kind;
    thrdpool::ITaskEnv* m_env;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    nvlipcrt::CKernelRoutingMsg m_message;
    uint32_t m_id;
    CMsgRouter* m_router;
    uint32_t m_queueSize;
    bool m_inRouter = false;
    bool m_closed = false;
};

class CStatusEpTaskParams : public thrdpool::ITaskParams, public thrdpool::ITaskFactory {
public:
    // Takes the accepted connection.
    CStatusEpTaskParams(uint32_t kind, btl::IBTLIpcIO* io) : m_kind(kind), m_io(io) {}

    uint32_t GetTaskId() const override { return m_kind == CStatusAcceptor::eStatusData ? 9 : 8; }
    thrdpool::ITaskFactory* GetFactory() override { return this; }
    thrdpool::ITask* CreateTask(thrdpool::ITaskParams* params, thrdpool::ITaskEnv* env) override;

private:
    uint32_t m_kind;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
};

// Both acceptors, control first, submitted to the pool.
class CStatusAcceptors {
public:
    explicit CStatusAcceptors(thrdpool::CThreadPool& pool);
    ~CStatusAcceptors();

private:
    std::unique_ptr<CStatusAcceptor> m_control;
    std::unique_ptr<CStatusAcceptor> m_data;
};
