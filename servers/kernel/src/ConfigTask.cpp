#include "ConfigTask.h"

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLTick.h>
#include <PlexaroConst/NvlConst.h>

#include "ConfigManager.h"

BTL_DETAIL_EXCEPTION(BTLConfigServerAddressException, BTLException,
                     "Unable to parse the Configuration Server address")

namespace {

constexpr uint32_t c_replyTimeout_ms = 60000;
constexpr nvlcfg::SubscrType c_kernelSubscription = nvlcfg::SubscrKernel;

}  // namespace

CConfigTask::CConfigTask(thrdpool::ITaskParams* params, thrdpool::ITaskEnv* env)
    : m_params(static_cast<CConfigTaskParams*>(params)), m_env(env) {}

CConfigTask::~CConfigTask() {
    Release();
}

void CConfigTask::Start() {
    m_state = eIdle;
    Connect();
}

void CConfigTask::Stop(uint32_t) {
    Disconnect();
    m_state = eStopped;
    m_env->OnTaskComplete(this);
}

void CConfigTask::OnTimer() {
    if (m_env->IsStopping()) return;
    if (m_state == eIdle) {
        Connect();
    } else if (m_state == eSubscribed && btl::GetTickCount() - m_requestTime > c_replyTimeout_ms) {
        btl::LogErr("Timed out waiting for reply from Configuration Server. Will retry ...");
        Disconnect();
    }
}

void CConfigTask::Connect() {
    Release();
    m_state = eConnecting;
    m_connector.reset(btl::BTLIpcFactory::CreateConnector(m_params->m_address, false));
    if (!m_connector) {
        m_state = eIdle;
        return;
    }
    m_env->GetEventManager()->RegisterObject(m_connector.get(), m_connector.get());
    // The outcome may be reported before Connect returns. An attempt refused at once (already
    // logged by the connector) goes back to idle so that the next tick tries again.
    if (!m_connector->Connect(m_params->m_address, this) && m_state == eConnecting) {
        m_state = eIdle;
    }
}

// Drops the connector, codec and link (each unregistered first) without touching the state.
void CConfigTask::Release() {
    btl::BTLEventManager* events = m_env->GetEventManager();
    if (m_connector) {
        events->UnregisterObject(m_connector.get());
        m_connector.reset();
    }
    m_codec.reset();
    if (m_io) {
        events->UnregisterObject(m_io.get());
        m_io->Close();
        m_io.reset();
    }
}

void CConfigTask::Disconnect() {
    Release();
    m_state = eIdle;
}

void CConfigTask::OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* io) {
    btl::LogInfo("Successfully connected to Configuration Server. Requesting configuration ...");
    m_io.reset(io);
    m_codec = std::make_unique<nvlcfg::CConfigConsumerCodec>(io, this);
    m_env->GetEventManager()->RegisterObject(io, io);
    m_state = eSubscribed;
    m_requestTime = btl::GetTickCount();
    m_codec->Subscribe(c_kernelSubscription, "Kernel");
}

void CConfigTask::OnIpcConnectFailure(const btl::BTLIpcAddress& address) {
    m_state = eIdle;
    btl::LogWarn("Failed to connect to Configuration server (addr=%s)", address.ToString().c_str());
}

void CConfigTask::OnVersionIncorrect(std::uint16_t correctVersion) {
    btl::LogAbort(
        "The Configuration Server reported that the Kernel is using an incorrect protocol "
        "version. Please verify that all Plexaro server components are the same version. "
        "(Correct Version = %u)",
        static_cast<unsigned>(correctVersion));
}

void CConfigTask::OnPublish(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                            std::unique_ptr<nvlcfg::CImageNotificationList>&) {
    m_state = eConfigured;
    btl::LogInfo("Received %s configuration from Configuration Server",
                 type == nvlcfg::PublishImage ? "initial" : "updated");
    m_params->m_manager->ApplyXact(xact);
}

void CConfigTask::OnClosed() {
    // The link and codec are released on the next attempt, outside their own callback.
    m_state = eIdle;
    btl::LogWarn("Lost connection to Configuration server.");
}

void AddConfigTask(thrdpool::CThreadPool& pool, CConfigManager* manager) {
    std::string text = nvlconst::GetConfigServerDefaultServerAddress();
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey());
        key.ReadString(text, nvlconst::GetConfigServerRegValueServerAddress());
    } catch (const btl::RegException&) {
        // No Configuration Server key: the default address.
    }
    btl::BTLIpcAddress address;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(text, address, false)) {
        throw btl::BTLConfigServerAddressException(text);
    }
    pool.AddTask(std::make_unique<CConfigTaskParams>(address, manager));
}
