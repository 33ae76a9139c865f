#include "PlexaroCore/LoggingProc.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>

#include <atomic>

namespace nvllog {

namespace {

// The forwarder whose callback is installed; read by the callback on any thread.
std::atomic<CLoggingProc*> g_installed{nullptr};

}  // namespace

CLoggingEndpoint::~CLoggingEndpoint() = default;

void CLoggingEndpoint::Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel) {
    m_owner = owner;
    m_codec = std::make_unique<CLoggerCodec>(channel, this);
}

void CLoggingEndpoint::Log(const char* source, int32_t level, int64_t time, const char* text) {
    if (m_codec != nullptr && !m_closed) m_codec->Log(source, level, time, text);
}

void CLoggingEndpoint::OnLogLinkClosed(btl::BTLIpcMsgDriverEx*) {
    if (m_closed) return;
    m_closed = true;
    if (m_owner != nullptr) m_owner->OnEndpointClosed();
}

CLoggingProc::~CLoggingProc() {
    Stop();
}

void CLoggingProc::Start(const char* name, btl::BTLEventManager* eventManager,
                         ILogEventCountSink* sink) {
    Stop();
    m_name = name != nullptr ? name : "";
    m_errorCount = 0;
    m_warningCount = 0;
    m_sink = sink;
    const btl::BTLIpcAddress address(nvlconst::GetStatusServerLoggingIntConnection());
    auto connector = std::make_unique<CLoggingConnector>(m_name.c_str(), eventManager, address,
                                                         CLoggingEndpoint::InitParams{}, nullptr,
                                                         c_reconnectIntervalMs);
    btl::BTLLoggingMutexLock lock(c_mutexWaitMs);
    m_connector = std::move(connector);
    g_installed.store(this);
    m_slot = btl::kNewLoggingSlot;
    btl::SetLoggingProc(&CLoggingProc::LoggingCallback, m_slot);
    m_installed = true;
}

void CLoggingProc::Stop() {
    std::unique_ptr<CLoggingConnector> connector;
    {
        btl::BTLLoggingMutexLock lock(c_mutexWaitMs);
        if (m_installed) {
            btl::SetLoggingProc(nullptr, m_slot);
            m_installed = false;
        }
        CLoggingProc* self = this;
        g_installed.compare_exchange_strong(self, nullptr);
        connector = std::move(m_connector);
        m_sink = nullptr;
    }
    // Deleted outside the mutex: its destructor may log.
    connector.reset();
}

void CLoggingProc::Tick() {
    btl::BTLLoggingMutexLock lock(c_mutexWaitMs);
    // Without the mutex a reconnection could overlap a send on another thread.
    if (!lock.Owns()) return;
    if (m_connector != nullptr) m_connector->Connect(false);
}

void CLoggingProc::LoggingCallback(int level, int64_t time, const char* text) {
    CLoggingProc* self = g_installed.load();
    if (self != nullptr) self->Forward(level, time, text);
}

void CLoggingProc::Forward(int level, int64_t time, const char* text) {
    if (level < btl::LOG_LEVEL_ABORT || level > btl::LOG_LEVEL_DEBUG) return;
    btl::BTLLoggingMutexLock lock(c_mutexWaitMs);
    // A wait that timed out leaves the entry in the local log only: touching the link or the
    // counts without the mutex would race with the thread that holds it.
    if (!lock.Owns()) return;
    if (m_connector != nullptr && m_connector->IsConnected()) {
        try {
            m_connector->Endpoint()->Log(m_name.c_str(), level, time, text);
        } catch (const CClientConnectorDisconnectedException&) {
            // The link went down meanwhile: the entry stays in the local log only.
        }
    }
    if (level == btl::LOG_LEVEL_ERROR) {
        ++m_errorCount;
        if (m_sink != nullptr) m_sink->OnLogEventCount(true, m_errorCount);
    } else if (level == btl::LOG_LEVEL_WARN) {
        ++m_warningCount;
        if (m_sink != nullptr) m_sink->OnLogEventCount(false, m_warningCount);
    }
}

}  // namespace nvllog
