#include "HandlerEp.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusLinkMsgs.h>

#include <time.h>

#include "Application.h"
#include "RegConfig.h"

BTL_DETAIL_EXCEPTION(BTLHandlerLinkAddressException, BTLException,
                     "Unable to parse handler link address")
BTL_DETAIL_EXCEPTION(BTLRoutingFrameException, BTLException, "Malformed routing frame from handler")

namespace {

constexpr uint32_t c_pingInterval_ms = 3000;
// The reserved sender of the Kernel's own messages on a control link.
constexpr int32_t c_kernelSenderId = 0x7FFFFFFD;

struct KindRow {
    uint32_t taskId;
    uint32_t router;
    nvlconst::EKernelEpType queueSetting;
    std::string (*address)(int32_t);
};

const KindRow c_kinds[] = {
    {0, CApplication::eRouterHandlerData, nvlconst::eKernelEpHandlerData,
     nvlconst::GetKernelHandlerDataAddress},
    {1, CApplication::eRouterStatusData, nvlconst::eKernelEpHandlerStsData,
     nvlconst::GetKernelHandlerStatusAddress},
    {2, CApplication::eRouterStatusControl, nvlconst::eKernelEpHandlerStsCtrl,
     nvlconst::GetKernelHandlerControlAddress},
    {4, CApplication::eRouterHandlerFeedback, nvlconst::eKernelEpHandlerFeedback,
     nvlconst::GetKernelHandlerFeedbackAddress},
};

// The fault-tolerance activation, from the Kernel's reserved sender.
class CKernelActivateMsg : public btl::IBTLIpcMsg {
public:
    uint32_t GetMsgId() const override { return nvlstatus::id_FTOLActivate; }
    void Stream(btl::IBTLOutStream& out) const override {
        nvlipcrt::CRoutingInfo(c_kernelSenderId).Stream(out);
    }
    void Stream(btl::IBTLInStream&) override {}
};

}  // namespace

CHandlerEp::CHandlerEp(uint32_t kind, const std::string& name, int32_t id)
    : m_kind(kind),
      m_name(name),
      m_id(id),
      m_router(CApplication::Instance()->GetMsgRouter(c_kinds[kind].router)),
      m_blockLimit(CRegConfig::Instance()->GetQueueSize(c_kinds[kind].queueSetting)) {
    const std::string text = c_kinds[kind].address(id);
    if (!btl::BTLIpcAddress::ParseProtocolAddress(text, m_address, false)) {
        throw btl::BTLHandlerLinkAddressException(text);
    }
}

CHandlerEp::~CHandlerEp() {
    m_endpoint.reset();
    m_driver.reset();
    m_io.reset();
    m_acceptor.reset();
}

void CHandlerEp::Submit(thrdpool::CThreadPool& pool) {
    pool.AddTask(std::make_unique<CTaskAdapterParams>(c_kinds[m_kind].taskId, this));
}

void CHandlerEp::OnStart(CTaskAdapter* adapter) {
    m_task = adapter;
    btl::BTLEventManager* events = m_task->GetTaskEnv()->GetEventManager();
    if (m_kind == eStatusControl) {
        m_endpoint = std::make_unique<CKernelMsgEp>(events, this);
        CApplication::Instance()->GetInterTaskRouter().AddEndpoint(2, GetEndpointId(),
                                                                   m_endpoint.get());
    }
    m_acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(m_address, false));
    if (m_acceptor) events->RegisterObject(m_acceptor.get(), m_acceptor.get());
    if (!m_acceptor || !m_acceptor->Listen(m_address, this)) {
        // The address is the Kernel's own: without it the handler cannot work.
        btl::LogFatal("Failed to open Ipc listen addr [%s]", m_address.ToString().c_str());
    }
}

void CHandlerEp::OnStop(uint32_t) {
    btl::BTLEventManager* events = m_task->GetTaskEnv()->GetEventManager();
    if (m_endpoint) {
        CApplication::Instance()->GetInterTaskRouter().RemoveEndpoint(2, GetEndpointId());
        m_endpoint.reset();
    }
    m_router->RemoveDest(this);
    if (m_acceptor) {
        m_acceptor->Close();
        events->UnregisterObject(m_acceptor.get());
        m_acceptor.reset();
    }
    DropLink();
    m_task->GetTaskEnv()->OnTaskComplete(m_task);
}

void CHandlerEp::DropLink() {
    if (!m_io) return;
    m_io->Close();
    m_task->GetTaskEnv()->GetEventManager()->UnregisterObject(m_io.get());
    m_driver.reset();
    m_io.reset();
}

void CHandlerEp::OnTimer() {
    if (!m_driver) return;
    if (m_driver->IsIpcIOClosed()) {
        if (m_inRouter) {
            m_router->RemoveDest(this);
            m_inRouter = false;
        }
        return;
    }
    if (m_kind == eStatusControl) {
        const uint32_t now = btl::GetTickCount();
        if (now - m_lastPing > c_pingInterval_ms) {
            m_lastPing = now;
            m_driver->Ping(now);
        }
    }
}

void CHandlerEp::OnIpcAccept(btl::IBTLIpcIO* io) {
    m_router->RemoveDest(this);
    m_inRouter = false;
    if (m_io) {
        m_task->GetTaskEnv()->GetEventManager()->UnregisterObject(m_io.get());
        m_io->Close();
        m_driver.reset();
        m_io.reset();
    }
    m_io.reset(io);
    m_driver =
        std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, m_blockLimit);
    m_task->GetTaskEnv()->GetEventManager()->RegisterObject(io, io);
    m_inRouter = m_router->AddDest(this);
    if (m_kind == eStatusControl) {
        CApplication* app = CApplication::Instance();
        CKernelMsg* message = app->GetMsgPool().Get();
        message->SetUInt32(0);
        message->SetType(CKernelMsg::eControlLinkConnected);
        message->SetId(GetEndpointId());
        app->GetInterTaskRouter().Post(0, 0, message);
    }
}

void CHandlerEp::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                                    uint32_t bodyLength) {
    m_routingMsg.PrepareRead(msgId, bodyLength);
    driver->ReadMsg(&m_routingMsg);
    if (!m_routingMsg.Parse()) {
        // Thrown out of the read notification: the driver logs it and drops this link only.
        throw btl::BTLRoutingFrameException(m_name);
    }
    m_router->Route(this, m_routingMsg);
}

void CHandlerEp::OnIpcDriverPingReply(btl::BTLIpcMsgDriverEx*, uint32_t) {
    CApplication* app = CApplication::Instance();
    CKernelMsg* message = app->GetMsgPool().Get();
    message->SetInt64(static_cast<int64_t>(time(nullptr)));
    message->SetType(CKernelMsg::eLastPingReply);
    message->SetId(GetEndpointId());
    app->GetInterTaskRouter().Post(0, 0, message);
}

bool CHandlerEp::Send(const btl::IBTLIpcMsg& message, bool wait) {
    btl::BTLIpcMsgDriverEx* driver = m_driver.get();
    if (driver == nullptr) return true;
    if (wait) {
        driver->WriteMsg(message);
        return true;
    }
    bool written = false;
    driver->WriteMsgNoLockWait(message, written);
    return written;
}

void CHandlerEp::OnTaskMsgs(itm::TTaskMsgEp<CKernelMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CKernelMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        if (message->GetType() == CKernelMsg::eFaultTolerance && message->GetByte() != 0 &&
            m_driver) {
            m_driver->WriteMsg(CKernelActivateMsg());
        }
        message->Release();
    }
}
