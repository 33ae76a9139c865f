#pragma once

// The listening socket and the per-connection sockets of the embedded HTTP server.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Brantel/BTLHTTPServer.h"
#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLIpcStrmDriver.h"
#include "http/HTTPRequestReader.h"

namespace btl {

// Accepts connections and hands each to a new request socket of the server.
class BTLHTTPServer::CServerSocket : public BTLIpcSocketAcceptor, public IBTLIpcAcceptorSink {
public:
    explicit CServerSocket(BTLHTTPServer* server) : m_pServer(server) {}

    void OnIpcAccept(IBTLIpcIO* io) override;

private:
    BTLHTTPServer* m_pServer;
};

// One accepted connection: reads requests through a stream driver and is the stream through
// which their responses are written. Owns its channel and driver.
class BTLHTTPServer::CRequestSocket : public IBTLIpcStrmDriverSink,
                                      public IBTLHTTPServerResponseStream {
public:
    explicit CRequestSocket(BTLHTTPServer* server) : m_pServer(server) {}
    // Unregisters and destroys the channel and the driver.
    virtual ~CRequestSocket();
    CRequestSocket(const CRequestSocket&) = delete;
    CRequestSocket& operator=(const CRequestSocket&) = delete;

    // Takes over `io`: puts a stream driver on it, registers it with the server's event
    // manager and reads the peer's address. A channel that finds no wait slot is closed.
    void Attach(IBTLIpcIO* io);
    // Closes the channel if there is one.
    void CloseConnection();
    // Closes the channel once everything written has gone out: now when it has, else at a
    // later tick. `linger` always waits for the next tick, so that a client still sending
    // what is refused finishes and reads the answer rather than meeting a reset.
    void CloseWhenSent(bool linger = false);
    // Feeds received bytes to the request reader and serves a complete request.
    void OnData(const char* data, size_t size);

    // The stream driver's callbacks.
    void OnIpcDriverReadStrm(BTLIpcStrmDriver* driver, const unsigned char* data,
                             size_t count) override;

    // The response stream.
    using IBTLHTTPServerResponseStream::Write;
    bool Write(const unsigned char* data, size_t size) override;
    const std::string& GetHTTPVersion() override { return m_reader.GetVersion(); }
    bool IsConnected() override;
    void EndResponse(bool closeConnection, bool unauthorized) override;

    // For the server.
    bool IsStreaming() const { return m_bStreaming; }
    void SetStreaming() { m_bStreaming = true; }
    // A close waits for the response to go out: true when it now went (and the channel closed).
    bool FinishPendingClose();
    const http::HTTPRequestReader& GetReader() const { return m_reader; }
    const std::string& ReadRemoteAddress();
    BTLHTTPRequest* GetRequest() { return m_pRequest.get(); }
    void TakeRequest(std::unique_ptr<BTLHTTPRequest> request);
    void DropRequest();
    uint64_t GetBytesWritten() const { return m_nBytesWritten; }

private:
    // After a request was served: reads the next one on a kept-alive connection, else closes.
    void NextRequestOrClose(bool close);

    BTLHTTPServer* m_pServer;
    http::HTTPRequestReader m_reader;
    std::string m_remoteAddress;
    std::unique_ptr<BTLIpcStrmDriver> m_pDriver;
    std::unique_ptr<IBTLIpcIO> m_pIO;
    bool m_bRegistered = false;
    std::unique_ptr<BTLHTTPRequest> m_pRequest;
    uint64_t m_nBytesWritten = 0;
    bool m_bStreaming = false;
    bool m_bClosePending = false;
};

}  // namespace btl
