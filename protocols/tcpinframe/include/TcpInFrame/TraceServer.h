#pragma once

// The trace of a TC2I handler: on request a listening port is opened on the first free port
// from 7000 to 7250, and every field value applied from a FIELD UPDATE is sent to each
// connected viewer as "<record> <field> = <value>\r\n" (at most 511 characters; a longer line
// is cut). What a viewer sends is discarded; a viewer that lags more than
// kMaxViewerBacklog_bytes behind is dropped rather than buffered without bound.
//
// There is at most one trace server per process. Thread: the handler's event-loop thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlexaroSockets/GCBufStreamSocket.h"
#include "PlexaroSockets/GCSocket.h"

namespace tcpi {

class CTraceServer : public GCSocket {
public:
    static constexpr int32_t kFirstPort = 7000;
    static constexpr int32_t kLastPort = 7250;
    static constexpr size_t kMaxLine_chars = 511;
    static constexpr uint64_t kMaxViewerBacklog_bytes = 4 * 1024 * 1024;

    CTraceServer() = default;
    ~CTraceServer() override;

    int32_t GetPort() const { return m_port; }
    void SetPort(int32_t port) { m_port = port; }
    void Send(const std::string& record, const std::string& field, const std::string& value);
    void Reap();
    size_t GetViewerCount() const { return m_viewers.size(); }

protected:
    void OnAccept(SOCKET socket) override;

private:
    std::vector<std::unique_ptr<GCBufStreamSocket>> m_viewers;
    int32_t m_port = 0;
};

// Starts the trace server when tracing is off (searching ports first..last), then logs the port.
void EnableTracing(int32_t first = CTraceServer::kFirstPort,
                   int32_t last = CTraceServer::kLastPort);
void DisableTracing();
bool IsTracing();
// The port traced on; 0 while tracing is off.
int32_t GetTracePort();
void TraceValue(const std::string& record, const std::string& field, const std::string& value);
void ReapTraceViewers();

}  // namespace tcpi
