#include "StatusAcceptor.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include "Application.h"
#include "RegConfig.h"

BTL_DETAIL_EXCEPTION(BTLStatusAddressException, BTLException, "Unable to parse status address")
BTL_DETAIL_EXCEPTION(BTLStatusFrameException, BTLException,
                     "Malformed routing frame from status subscriber")

namespace {

std::atomic<uint32_t>& EndpointCounter() {
    static std::atomic<uint32_t> counter{0};
    return counter;
}

std::string ReadStatusAddress(uint32_t kind) {
    const bool control = kind == CStatusAcceptor::eStatusControl;
    std::string address = control ? nvlconst::GetKernelDefaultStatusControlAddress()
                                  : nvlconst::GetKernelDefaultStatusDataAddress();
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey());
        std::string value;
        key.ReadString(value, control ? nvlconst::GetKernelRegValueStatusControlAddress()
                                      : nvlconst::GetKernelRegValueStatusDataAddress());
        if (!value.empty()) address = value;
    } catch (const std::exception&) {
        // No key or no value: the default.
    }
    return address;
}

}  // namespace

CStatusAcceptor::CStatusAcceptor(uint32_t kind) : m_kind(kind) {
    const std::string text = ReadStatusAddress(kind);
    if (!btl::BTLIpcAddress::ParseProtocolAddress(text, m_address, true)) {
        throw btl::BTLStatusAddressException(text);
    }
}

CStatusAcceptor::~CStatusAcceptor() = default;

void CStatusAcceptor::Submit(thrdpool::CThreadPool& pool) {
    m_pool = &pool;
    pool.AddTask(std::make_unique<CTaskAdapterParams>(m_kind == eStatusControl ? 6 : 7, this));
}

void CStatusAcceptor::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    btl::BTLEventManager* events = adapter->GetTaskEnv()->GetEventManager();
    m_acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(m_address, false));
    if (m_acceptor) events->RegisterObject(m_acceptor.get(), m_acceptor.get());
    if (!m_acceptor || !m_acceptor->Listen(m_address, this)) {
        btl::LogFatal("Failed to open listening socket.");
    }
}

void CStatusAcceptor::OnStop(uint32_t) {
    if (m_acceptor) {
        m_acceptor->Close();
        m_adapter->GetTaskEnv()->GetEventManager()->UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CStatusAcceptor::OnThreadExit() {
    m_adapter = nullptr;
}

void CStatusAcceptor::OnIpcAccept(btl::IBTLIpcIO* io) {
    if (m_pool == nullptr || m_adapter == nullptr || m_adapter->GetTaskEnv()->IsStopping()) {
        delete io;
        return;
    }
    m_pool->AddTask(std::make_unique<CStatusEpTaskParams>(m_kind, io));
}

thrdpool::ITask* CStatusEpTaskParams::CreateTask(thrdpool::ITaskParams* params,
                                                 thrdpool::ITaskEnv* env) {
    std::unique_ptr<thrdpool::ITaskParams> owned(params);
    return new CStatusEpTask(m_kind, std::move(m_io), env);
}

CStatusEpTask::CStatusEpTask(uint32_t kind, std::unique_ptr<btl::IBTLIpcIO> io,
                             thrdpool::ITaskEnv* env)
    : m_kind(kind),
      m_env(env),
      m_io(std::move(io)),
      m_id(++EndpointCounter()),
      m_router(CApplication::Instance()->GetMsgRouter(kind == CStatusAcceptor::eStatusData
                                                          ? CApplication::eRouterStatusData
                                                          : CApplication::eRouterStatusControl)),
      m_queueSize(CRegConfig::Instance()->GetQueueSize(kind == CStatusAcceptor::eStatusData
                                                           ? nvlconst::eKernelEpStatusStsData
                                                           : nvlconst::eKernelEpStatusStsCtrl)) {}

CStatusEpTask::~CStatusEpTask() {
    m_driver.reset();
    m_io.reset();
}

void CStatusEpTask::Start() {
    if (!m_io) {
        m_env->OnTaskComplete(this);
        return;
    }
    m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(m_io.get(), btl::eWriteImmediate, this,
                                                        m_queueSize);
    m_env->GetEventManager()->RegisterObject(m_io.get(), m_io.get());
    m_inRouter = m_router->AddDest(this);
}

void CStatusEpTask::Close() {
    if (m_closed) return;
    m_closed = true;
    if (m_inRouter) {
        m_router->RemoveDest(this);
        m_inRouter = false;
    }
    if (m_io) {
        m_io->Close();
        m_env->GetEventManager()->UnregisterObject(m_io.get());
    }
    m_env->OnTaskComplete(this);
}

void CStatusEpTask::Stop(uint32_t) {
    Close();
}

void CStatusEpTask::OnTimer() {
    if (m_driver && m_driver->IsIpcIOClosed()) Close();
}

void CStatusEpTask::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                                       uint32_t bodyLength) {
    m_message.PrepareRead(msgId, bodyLength);
    driver->ReadMsg(&m_message);
    if (!m_message.Parse()) {
        // Thrown out of the read notification: the driver logs it and drops this link only.
        throw btl::BTLStatusFrameException(std::to_string(m_id));
    }
    m_router->Route(this, m_message);
}

bool CStatusEpTask::Send(const btl::IBTLIpcMsg& message, bool wait) {
    btl::BTLIpcMsgDriverEx* driver = m_driver.get();
    if (driver == nullptr || m_closed) return true;
    if (wait) {
        driver->WriteMsg(message);
        return true;
    }
    bool written = false;
    driver->WriteMsgNoLockWait(message, written);
    return written;
}

CStatusAcceptors::CStatusAcceptors(thrdpool::CThreadPool& pool)
    : m_control(std::make_unique<CStatusAcceptor>(CStatusAcceptor::eStatusControl)),
      m_data(std::make_unique<CStatusAcceptor>(CStatusAcceptor::eStatusData)) {
    m_control->Submit(pool);
    m_data->Submit(pool);
}

CStatusAcceptors::~CStatusAcceptors() {
    m_data.reset();
    m_control.reset();
}
