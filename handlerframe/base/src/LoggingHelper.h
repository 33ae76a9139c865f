#pragma once

// nvlhand::impl::CLoggingHelper: the counter sink of the process log forwarder. The forwarder
// calls it on whichever thread logs, with the logging mutex held, so it only stores the new
// count and signals its event; the counts are taken on the event-loop thread when the event
// manager reports the event.

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <PlexaroCore/LoggingProc.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace nvlhand::impl {

class CLoggingHelper : public nvllog::ILogEventCountSink, public btl::IBTLEventManagerSink {
public:
    // Receives (warnings, errors) on the event-loop thread.
    using Publish = std::function<void(std::int32_t warnings, std::int32_t errors)>;

    // Throws btl::BTLEvtCreateException when the event cannot be created.
    explicit CLoggingHelper(Publish publish);

    const btl::BTLEvent& GetEvent() const { return m_event; }
    std::int32_t GetWarningCount() const { return m_warnings.load(); }
    std::int32_t GetErrorCount() const { return m_errors.load(); }

    void OnLogEventCount(bool isError, std::uint32_t count) override;
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

private:
    std::atomic<std::int32_t> m_warnings{0};
    std::atomic<std::int32_t> m_errors{0};
    btl::BTLEvent m_event;
    Publish m_publish;
};

}  // namespace nvlhand::impl
