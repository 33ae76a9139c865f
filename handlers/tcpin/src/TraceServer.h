#pragma once

// CTraceServer: a listening port on which trace viewers connect to watch the field values the
// handler applies, one plain text line "<record> <field> = <value>\r\n" per value. Lines to
// a viewer that cannot keep up are queued by its GCBufStreamSocket, up to
// kMaxViewerBacklog_bytes; a viewer further behind is disconnected.
//
// Threads: one thread, the owner's event loop. The server owns its viewers.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "PlexaroSockets/GCBufStreamSocket.h"
#include "PlexaroSockets/GCSocket.h"

class CTraceServer : public GCSocket {
public:
    static constexpr int32_t kFirstPort = 7000;
    static constexpr int32_t kLastPort = 7250;
    static constexpr size_t kMaxLine_chars = 511;
    static constexpr uint64_t kMaxViewerBacklog_bytes = 4 * 1024 * 1024;

    CTraceServer() = default;
    // Closes the listener and every viewer; queued lines are dropped.
    ~CTraceServer() override;

    // Finds the first free port from `first` to `last` and listens on it. nullptr, with the
    // warning "Cannot find a free TCP port to use for trace.<first>-><last>.", when none is free.
    static std::unique_ptr<CTraceServer> Start(int32_t first = kFirstPort,
                                               int32_t last = kLastPort);

    int32_t GetPort() const { return m_port; }
    // Sends one trace line to every connected viewer; a line longer than kMaxLine_chars is cut.
    void TraceValue(std::string_view record, std::string_view field, std::string_view value);
    // Deletes the viewers that are no longer connected.
    void ReapViewers();
    size_t GetViewerCount() const { return m_viewers.size(); }

protected:
    void OnAccept(SOCKET socket) override;

private:
    std::vector<std::unique_ptr<GCBufStreamSocket>> m_viewers;
    int32_t m_port = 0;
};
