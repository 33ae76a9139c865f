#include "TraceServer.h"

#include <algorithm>
#include <string>

#include "Brantel/BTLLogging.h"

CTraceServer::~CTraceServer() {
    Close();
    m_viewers.clear();
}

std::unique_ptr<CTraceServer> CTraceServer::Start(int32_t first, int32_t last) {
    const int32_t port = GCSocket::FindFreePort(first, last);
    if (port == 0) {
        btl::LogWarn("Cannot find a free TCP port to use for trace.%d->%d.", first, last);
        return nullptr;
    }
    auto server = std::make_unique<CTraceServer>();
    server->m_port = port;
    // A port taken in the meantime is logged by the listener; tracing then counts as on.
    server->Listen(std::to_string(port).c_str());
    return server;
}

void CTraceServer::OnAccept(SOCKET socket) {
    auto viewer = std::make_unique<GCBufStreamSocket>();
    GCBufStreamSocket& added = *viewer;
    m_viewers.push_back(std::move(viewer));
    added.Attach(socket);
}

void CTraceServer::TraceValue(std::string_view record, std::string_view field,
                              std::string_view value) {
    char line[kMaxLine_chars + 1];
    size_t used = 0;
    const auto append = [&](std::string_view text) {
        const size_t take = std::min(text.size(), kMaxLine_chars - used);
        text.copy(line + used, take);
        used += take;
    };
    append(record);
    append(" ");
    append(field);
    append(" = ");
    append(value);
    // The line ends with CR LF even when its text had to be cut.
    used = std::min(used, kMaxLine_chars - 2);
    line[used++] = '\r';
    line[used++] = '\n';
    for (const auto& viewer : m_viewers) {
        if (!viewer->IsConnected()) continue;
        viewer->Send(line, static_cast<uint32_t>(used));
        if (viewer->GetQueuedBytes() > kMaxViewerBacklog_bytes) {
            btl::LogErr("Trace viewer %s cannot keep up; disconnecting it.",
                        viewer->GetDescription().c_str());
            viewer->Close();
        }
    }
}

void CTraceServer::ReapViewers() {
    std::erase_if(m_viewers, [](const auto& viewer) { return !viewer->IsConnected(); });
}
