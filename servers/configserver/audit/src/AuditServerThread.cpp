#include "ConfigAudit/AuditServerThread.h"

#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <MetaDictionary/MetadataBuilder.h>
#include <PlexaroConst/NvlConst.h>

#include "AuditServerEndpoint.h"

namespace auditsrv {

namespace {

// The first housekeeping tick one second after the start (100 ns units, relative).
constexpr int64_t c_firstTickDue = -10000000;
constexpr int32_t c_tickPeriodMs = 1000;
constexpr uint32_t c_graceMs = 30000;
constexpr uint32_t c_acceleratedGraceMs = 5000;

}  // namespace

CAuditServerThread::CAuditServerThread(bool (*acceleratedShutdown)())
    : m_textWriter(0, CTextFileWriter::c_defaultFileName, nullptr),
      m_acceleratedShutdown(acceleratedShutdown) {
    Start();
    m_started = true;
}

CAuditServerThread::~CAuditServerThread() {
    if (m_started) {
        m_started = false;
        const bool accelerated = m_acceleratedShutdown != nullptr && m_acceleratedShutdown();
        try {
            Stop(accelerated ? c_acceleratedGraceMs : c_graceMs);
        } catch (const btl::BTLException& e) {
            btl::LogErr("%s", e.what());
        }
    }
    m_acceptor.reset();
}

std::string& CAuditServerThread::GetThreadName(std::string& name) {
    name = "AuditServer";
    return name;
}

uint32_t CAuditServerThread::ThreadMain(void*) {
    bool timerRegistered = false;
    try {
        m_timer.Set(c_firstTickDue, c_tickPeriodMs, false);
        timerRegistered = m_eventManager.RegisterObject(&m_timer, this);
        if (!timerRegistered) btl::LogErr("Audit Server unable to register its housekeeping timer");

        btl::BTLIpcAddress address;
        const std::string& text = nvlconst::GetAuditServerClientIPC();
        if (!btl::BTLIpcAddress::ParseProtocolAddress(text, address, true)) {
            btl::LogErr("Connection [AuditServer] unable to create acceptor on address [%s]",
                        text.c_str());
        } else {
            m_acceptor = std::make_unique<Acceptor>("AuditServer", &m_eventManager, address,
                                                    static_cast<IAuditServerSink*>(this));
        }

        // Without the definitions the command texts stay empty (Build logs why).
        nvl::metadatadict::CMetadataBuilder::Build(m_dictionary, false);

        m_eventManager.Run();

        if (timerRegistered) m_eventManager.UnregisterObject(&m_timer);
        m_acceptor.reset();
    } catch (const std::exception& e) {
        btl::LogErr("Audit Server terminated unexpectedly - %s", e.what());
        if (timerRegistered) m_eventManager.UnregisterObject(&m_timer);
        m_acceptor.reset();
    } catch (...) {
        btl::LogErr("Audit Server terminated unexpectedly");
        if (timerRegistered) m_eventManager.UnregisterObject(&m_timer);
        m_acceptor.reset();
    }
    return 0;
}

bool CAuditServerThread::OnObjectSignalled(const btl::IBTLKernelObject*) {
    if (m_acceptor) m_acceptor->OnTimer();
    return true;
}

std::string CAuditServerThread::DecodeCommand(
    const nvlaudit::CAuditCommandIdentification& identification, AuditNameValueList& parameters) {
    // A password change keeps its salt and hash out of every log, named or not.
    if (identification.GetControlId() == c_passwordControlId &&
        identification.GetCommandId() == c_passwordCommandId) {
        size_t index = 0;
        for (auto& parameter : parameters) {
            if (index == 1 || index == 2) parameter.second = c_maskedValue;
            ++index;
        }
    }

    const auto* item =
        m_dictionary.GetControlItem(static_cast<uint16_t>(identification.GetControlId() & 0xFFFF));
    if (item == nullptr) return std::string();
    const auto* command = item->GetCommand(identification.GetCommandId());
    if (command == nullptr) return std::string();

    size_t index = 0;
    for (auto& parameter : parameters) {
        if (index >= command->GetNumParameters()) break;
        const auto* definition = command->GetParameterAt(index);
        if (definition != nullptr) parameter.first = definition->GetDescription();
        ++index;
    }
    return item->GetDescription() + ":" + command->GetDescription();
}

void CAuditServerThread::OnAuditEvent(nvlaudit::CAuditDataStore& store) {
    // Each log is written on its own: a failure in one never costs the other its event, and
    // the server goes on with the next event.
    try {
        store.ReplayEvents(&m_textWriter, this);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to write audit event to the text log - %s", e.what());
        try {
            m_textWriter.CloseChangeLog();
        } catch (const std::exception&) {
            // the text writer's own failure lines have been logged
        }
    }
    try {
        m_binaryWriter.AppendEvent(store);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to write audit event to the binary log - %s", e.what());
    }
}

}  // namespace auditsrv
