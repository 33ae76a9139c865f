#include "TcpInFrame/TraceServer.h"

#include <cstdio>
#include <string>

#include "Brantel/BTLLogging.h"

namespace tcpi {

namespace {

// The process's trace server; used on the handler's thread only.
std::unique_ptr<CTraceServer>& Instance() {
    static std::unique_ptr<CTraceServer>* const instance = new std::unique_ptr<CTraceServer>;
    return *instance;
}

}  // namespace

CTraceServer::~CTraceServer() {
    Close();
    m_viewers.clear();
}

void CTraceServer::OnAccept(SOCKET socket) {
    m_viewers.push_back(std::make_unique<GCBufStreamSocket>());
    m_viewers.back()->Attach(socket);
}

void CTraceServer::Send(const std::string& record, const std::string& field,
                        const std::string& value) {
    char line[kMaxLine_chars + 1];
    int length = std::snprintf(line, sizeof line, "%s %s = %s\r\n", record.c_str(), field.c_str(),
                               value.c_str());
    if (length < 0) return;
    if (static_cast<size_t>(length) > kMaxLine_chars) {
        // Cut, keeping the line end.
        length = static_cast<int>(kMaxLine_chars);
        line[length - 2] = '\r';
        line[length - 1] = '\n';
    }
    for (auto& viewer : m_viewers) {
        if (!viewer->IsConnected()) continue;
        if (viewer->GetQueuedBytes() > kMaxViewerBacklog_bytes) {
            viewer->Close();
            continue;
        }
        viewer->Send(line, static_cast<uint32_t>(length));
    }
}

void CTraceServer::Reap() {
    for (auto it = m_viewers.begin(); it != m_viewers.end();) {
        if ((*it)->IsConnected()) {
            ++it;
        } else {
            it = m_viewers.erase(it);
        }
    }
}

void EnableTracing(int32_t first, int32_t last) {
    auto& server = Instance();
    if (!server) {
        const int32_t port = GCSocket::FindFreePort(first, last);
        if (port == 0) {
            btl::LogWarn("Cannot find a free TCP port to use for trace.%d->%d.", first, last);
            return;
        }
        server = std::make_unique<CTraceServer>();
        server->SetPort(port);
        server->Listen(std::to_string(port).c_str());
    }
    btl::LogInfo("Tracing is enabled on port %d.", server->GetPort());
}

void DisableTracing() { Instance().reset(); }

bool IsTracing() { return Instance() != nullptr; }

int32_t GetTracePort() { return Instance() ? Instance()->GetPort() : 0; }

void TraceValue(const std::string& record, const std::string& field, const std::string& value) {
    if (auto& server = Instance()) server->Send(record, field, value);
}

void ReapTraceViewers() {
    if (auto& server = Instance()) server->Reap();
}

}  // namespace tcpi
