#include "ComponentFailover.h"

#include <Brantel/BTLLogging.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace nvlhand::impl {

namespace {

constexpr std::int64_t c_pingPeriod_s = 5;
constexpr std::int64_t c_startGrace_s = 5;
constexpr std::int64_t c_fileCheckPeriod_s = 3600;
constexpr std::int64_t c_countExpiry_s = 86400;

// One line of the restart file as a number; false when it is not one.
bool ParseLine(const std::string& line, std::int32_t& value) {
    if (line.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(line.c_str(), &end, 10);
    if (errno != 0 || end == line.c_str()) return false;
    while (*end == ' ' || *end == '\r' || *end == '\t') ++end;
    if (*end != '\0') return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

}  // namespace

CComponentFailover::CComponentFailover(IComponentFailoverHost& host, bool primary,
                                       std::uint32_t delay_s)
    : m_host(host), m_primary(primary), m_delay_s(delay_s) {}

CComponentFailover::~CComponentFailover() = default;

void CComponentFailover::Configure(bool enabled, std::int32_t restartLimit) {
    m_enabled = enabled;
    if (enabled) m_restartLimit = restartLimit;
}

void CComponentFailover::InitDeadlines(std::int64_t now_s) {
    m_now_s = now_s;
    if (!m_enabled) return;
    m_standbyDeadline_s = now_s + m_delay_s + c_startGrace_s;
    m_failoverDeadline_s = m_standbyDeadline_s;
}

void CComponentFailover::ReadRestartFile(const std::string& path) {
    m_restartFile = path;
    {
        std::ifstream in(path);
        std::string line;
        for (int index = 0; in && index < 2 && std::getline(in, line); ++index) {
            std::int32_t value = 0;
            if (!ParseLine(line, value)) {
                btl::LogWarn("Obtained non-numeric value from component failover state file");
                continue;
            }
            if (index == 0) {
                m_restartCount = value;
            } else {
                m_wasLive = value > 0;
            }
        }
    }
    ++m_restartCount;
    FlushRestartInfo();
}

void CComponentFailover::CreatePipe(btl::BTLEventManager& events,
                                    const btl::BTLIpcAddress& address, bool accepts,
                                    CFTOLPartnerAddresses partners) {
    m_pipe = std::make_unique<CHandlerFTOLPipe>(events, address, accepts, *this,
                                                std::move(partners));
}

void CComponentFailover::Restart() {
    m_restarting = true;
    m_host.RestartProcess();
}

void CComponentFailover::FlushRestartInfo() {
    if (!m_enabled || m_restartFile.empty()) return;
    std::ofstream out(m_restartFile, std::ios::trunc);
    out << m_restartCount << '\n' << (m_host.IsLive() ? 1 : 0) << '\n';
    out.close();
    if (!out) {
        btl::LogErr("Unable to write component failover state file [%s]", m_restartFile.c_str());
    }
}

void CComponentFailover::ResetHandlerRestartCount() {
    if (!m_enabled) return;
    m_restartCount = 0;
    FlushRestartInfo();
}

bool CComponentFailover::OnFTOLActivationBegin() {
    m_activationBegun = true;
    if (!m_enabled) return true;
    if (PipeReady()) {
        try {
            if (!m_pipe->Codec().SendNegotiate()) throw std::runtime_error("write refused");
        } catch (const std::exception&) {
            btl::LogWarn("Could not send component-level fault-tolerance negotiation message");
        }
    }
    return false;
}

void CComponentFailover::OnHandlerFTOLInit() {
    if (m_restarting) return;
    if (!m_activationBegun) return;
    try {
        if (!m_pipe->Codec().SendNegotiate()) throw std::runtime_error("write refused");
    } catch (const std::exception& error) {
        btl::LogErr(
            "Unable to send negotiation message on inter-handler fault-tolerant connection. [%s]",
            error.what());
    }
}

void CComponentFailover::OnHandlerFTOLNegotiate() {
    if (m_restarting) return;
    if (m_activationBegun) return;
    const bool exceeded = m_restartLimit < m_restartCount;
    if (!exceeded && m_wasLive && !m_host.IsLive()) HandlerFTOLActivate();
    bool answer = m_host.IsLive();
    if (exceeded || !answer) {
        ResetHandlerRestartCount();
        answer = false;
    }
    try {
        if (!m_pipe->Codec().SendNegotiateResponse(answer, m_primary)) {
            throw std::runtime_error("write refused");
        }
    } catch (const std::exception& error) {
        btl::LogErr(
            "Unable to send negotiation response message on inter-handler fault-tolerant "
            "connection. [%s]",
            error.what());
    }
}

void CComponentFailover::SendRestartToPartner() {
    try {
        if (!m_pipe->Codec().SendInitiateFailover(false)) throw std::runtime_error("write refused");
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to send restart command to backup, [%s]", error.what());
    }
}

void CComponentFailover::OnHandlerFTOLNegotiateResponse(bool partnerLive, bool partnerPrimary) {
    if (m_restarting) return;
    if (!m_activationBegun) return;
    if (partnerPrimary == m_primary) {
        btl::LogErr("Unable to determine fault-tolerant status of partner");
        return;
    }
    if (partnerLive) {
        if (m_host.IsLive()) {
            SendRestartToPartner();
        } else {
            ResetHandlerRestartCount();
        }
    } else if (m_restartLimit < m_restartCount) {
        m_host.SetLive(false);
        m_host.OnLiveStatus(false);
        ResetHandlerRestartCount();
        StartFTOLComponentFailover();
    } else if (!m_host.IsLive()) {
        HandlerFTOLActivate();
    }
}

void CComponentFailover::OnHandlerFTOLInitiateFailover(bool makeLive) {
    if (m_restarting) return;
    if (!m_enabled) return;
    m_restartCount = 0;
    if (makeLive) {
        FlushRestartInfo();
        if (!m_host.IsLive()) HandlerFTOLActivate();
        return;
    }
    m_host.SetLive(false);
    FlushRestartInfo();
    btl::LogInfo("Restarting handler following fault-tolerant activation of partner");
    m_host.OnLiveStatus(false);
    Restart();
}

void CComponentFailover::OnHandlerFTOLPing() {
    if (m_restarting) return;
    if (!m_host.IsLive()) {
        m_standbyDeadline_s = m_now_s + m_delay_s;
        return;
    }
    if (!m_activationBegun) return;
    btl::LogWarn(
        "Component failover ping message received by active partner.  This is the active "
        "Plexaro server. Sending restart message to backup");
    try {
        if (!m_pipe->Codec().SendInitiateFailover(false)) throw std::runtime_error("write refused");
    } catch (const std::exception&) {
        btl::LogErr("Unable to issue restart command to backup handler");
    }
}

void CComponentFailover::HandlerFTOLActivate() {
    if (m_host.IsLive()) return;
    btl::LogInfo("Activating handler...");
    m_host.SetLive(true);
    FlushRestartInfo();
    m_host.OnBecameLive();
    m_host.OnLiveStatus(true);
}

void CComponentFailover::DoMakeLiveCommand() {
    if (!m_enabled) {
        btl::LogErr(
            "Ignoring attempt to execute handler make-live action as component failover is not "
            "configured.");
        return;
    }
    if (!m_host.IsLive() && PipeReady()) SendRestartToPartner();
    ResetHandlerRestartCount();
    if (!m_host.IsLive()) HandlerFTOLActivate();
}

void CComponentFailover::StartFTOLComponentFailover() {
    try {
        if (!PipeReady() || !m_pipe->Codec().SendInitiateFailover(true)) {
            throw std::runtime_error("write refused");
        }
    } catch (const std::exception&) {
        btl::LogWarn("Unable to issue make-live command to backup handler");
        return;
    }
    btl::LogInfo("Initiating failover to backup component.  This handler will now be restarted.");
    m_host.OnLiveStatus(false);
    Restart();
}

void CComponentFailover::FTOLHandlerTimer(std::int64_t now_s) {
    if (m_restarting) return;
    m_now_s = now_s;
    if (!m_enabled) return;
    if (m_pipe) m_pipe->OnTimer();
    if (m_host.IsLive()) {
        if (now_s >= m_nextPing_s) {
            m_nextPing_s = now_s + c_pingPeriod_s;
            bool sent = false;
            try {
                sent = PipeReady() && m_pipe->Codec().SendPing();
            } catch (const std::exception&) {
            }
            if (!sent && m_pingWarnings.MayLog(now_s)) {
                btl::LogWarn("Unable to send fault-tolerant ping message");
            }
        }
    } else if (now_s >= m_standbyDeadline_s) {
        DoMakeLiveCommand();
    }
    if (!m_host.IsLive()) {
        m_failoverPending = false;
        m_failoverDeadline_s = 0;
        return;
    }
    if (m_host.CheckHandlerFailover()) {
        if (m_failoverPending) {
            btl::LogInfo(
                "Component failover condition(s) rectified.  Handler restart no longer imminent.");
        }
        m_failoverPending = false;
        m_failoverDeadline_s = 0;
        return;
    }
    if (!m_failoverPending) {
        m_failoverPending = true;
        m_failoverDeadline_s = now_s + m_delay_s;
        btl::LogWarn(
            "At least one component-level failover condition has been met.  Handler will "
            "restart in [%d] seconds unless the condition is rectified.",
            static_cast<int>(m_delay_s));
        return;
    }
    if (now_s < m_failoverDeadline_s) return;
    btl::LogWarn(
        "Component-level failover condition was not rectified.  The backup handler will now be "
        "made live whilst this handler is restarted");
    if (PipeReady()) {
        m_host.SetLive(false);
        ResetHandlerRestartCount();
        StartFTOLComponentFailover();
    } else if (!m_pipe || !m_pipe->HasConnection()) {
        ResetHandlerRestartCount();
        btl::LogWarn("No fault-tolerant connection to backup available.  This handler will stay live");
        m_failoverDeadline_s = now_s + m_delay_s;
    }
}

void CComponentFailover::MaintainRestartsFile(std::int64_t now_s) {
    if (m_restartFile.empty() || now_s < m_nextFileCheck_s) return;
    m_nextFileCheck_s = now_s + c_fileCheckPeriod_s;
    std::error_code error;
    const auto written = std::filesystem::last_write_time(m_restartFile, error);
    if (error) return;  // unreadable: tried again at the next check
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(
                         std::filesystem::file_time_type::clock::now() - written)
                         .count();
    if (age >= c_countExpiry_s) {
        btl::LogInfo("Handler restart counter has been reset.");
        ResetHandlerRestartCount();
    }
}

void CComponentFailover::OnStopRequested() {
    if (!m_enabled) return;
    m_host.OnLiveStatus(false);
    ResetHandlerRestartCount();
}

}  // namespace nvlhand::impl
