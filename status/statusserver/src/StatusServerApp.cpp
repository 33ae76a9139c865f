#include "StatusServerApp.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>

#include <signal.h>

namespace stssvr {

namespace {

// The reserved source identifiers under which the servers reach each other through here.
constexpr std::int32_t c_sourceSysMgr = 2147483646;
constexpr std::int32_t c_sourceKernel = 2147483645;
constexpr std::int32_t c_sourceConfigServer = 2147483644;

constexpr std::int32_t c_timerPeriodMs = 1000;

}  // namespace

CStatusServerApp::CStatusServerApp() : m_stopSignals({SIGTERM}) {}

CStatusServerApp::~CStatusServerApp() {
    m_relay.reset();
    m_logAcceptor.reset();
    m_events.UnregisterObject(&m_timer);
    m_events.UnregisterObject(&m_stopSignals);
}

int CStatusServerApp::Run() {
    m_events.RegisterObject(&m_stopSignals, this);
    m_events.RegisterObject(&m_timer, this);
    m_timer.Set(-int64_t{c_timerPeriodMs} * 10000, c_timerPeriodMs, false);

    m_logAcceptor = std::make_unique<CLogLinkAcceptor>(
        "Status Server logging", &m_events,
        btl::BTLIpcAddress(nvlconst::GetStatusServerLoggingIntConnection()),
        CLogLinkEndpoint::InitParams{});
    m_relay = std::make_unique<CInfraStatusRelay>(m_events);
    m_relay->AddServer(c_sourceSysMgr, "System Manager status connection",
                       nvlconst::GetSysMgrStsConnection());
    m_relay->AddServer(c_sourceKernel, "Kernel status connection",
                       nvlconst::GetKernelStsConnection());
    m_relay->AddServer(c_sourceConfigServer, "Config Server-Status Server Connection",
                       nvlconst::GetStatusServerConfigStsConnection());
    return m_events.Run();
}

bool CStatusServerApp::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == &m_stopSignals) {
        btl::LogInfo("Shutdown initiated.");
        m_events.Stop();
        return true;
    }
    m_logAcceptor->OnTimer();
    m_relay->OnTimer();
    return true;
}

}  // namespace stssvr
