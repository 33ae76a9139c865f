#pragma once

// A small HTTP/1.x server that a program embeds in its own event loop. It listens on a TCP
// port, reads each request, hands the parsed request to the virtual operations that the
// program overrides, writes the status line and headers, and can keep a rotating request log.
// Everything runs on the thread of the event manager it is given; it never blocks (except for
// name resolution and bind retries in Listen) and starts no thread.
//
// Use: derive from BTLHTTPServer, override OnClientRequest (and, for responses produced over
// time, OnInitialClientRequest and OnClientRequestStreaming), construct it with the event
// manager, call Listen, run the event manager.
//
// Requests that would make the server keep more than its caps (request line 8 KiB, one header
// line 8 KiB, all headers 64 KiB or 100 lines, POST body 1 MiB; constants in the server's
// request reader) are refused with 414, 431 or 413 and the connection closes. Checking
// credentials is the program's part: BTLHTTPRequest::HasBasicAuthFor compares them. The
// request log names the user, never the password.
//
// Connections: each takes one of the event manager's 63 wait slots; a connection that finds
// none is closed at once (logged). One request is served at a time per connection; bytes that
// arrive with a request after its end are discarded. A connection closes after its response
// unless the request asked for "Connection: Keep-Alive"; a response still being sent goes out
// whole before the close. Closed connections are cleaned up by a one-second housekeeping tick.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Brantel/BTLHTTPRequest.h"
#include "Brantel/BTLHTTPResponse.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLKernelObject.h"
#include "Brantel/BTLWaitableTimer.h"

namespace btl {

class BTLEventManager;

class BTLHTTPServer : public IBTLEventManagerSink {
public:
    class CServerSocket;
    class CRequestSocket;
    class CRequestLogger;

    // Starts the housekeeping timer (first after one second, then every 1,000 ms) on
    // `eventManager`, which must outlive the server. `serverName` goes into every "Server: "
    // header. Throws BTLWTmrCreateException or BTLWTmrSetException when the timer fails.
    BTLHTTPServer(BTLEventManager* eventManager, const std::string& serverName);
    // Runs Destroy unless it has run, then closes the request log and the timer.
    virtual ~BTLHTTPServer();
    BTLHTTPServer(const BTLHTTPServer&) = delete;
    BTLHTTPServer& operator=(const BTLHTTPServer&) = delete;

    // Listens on TCP `port` (a number, or a service name) on every interface.
    bool Listen(const std::string& port);
    // Listens on `address` (a tcp address). false (logged) when listening could not start;
    // an acceptor listening before is closed first.
    bool Listen(const BTLIpcAddress& address);
    // The TCP port listened on (the chosen one after listening on port 0); 0 when not
    // listening.
    uint16_t GetListeningPort() const;

    // Stops listening and closes every connection; the connections are cleaned up by the next
    // tick. The server may Listen again.
    void Close();
    // Stops the timer and the acceptor and destroys every connection at once. Not from inside
    // one of the server's own callbacks.
    void Destroy();

    // Logs every request to `path` from now on, one line each, rolling over to the same name
    // with extension "bak" at `maxSizeMB` megabytes (0 logs an error and uses 50). Logging
    // stays off, silently, when the file cannot be opened.
    void EnableLogging(const std::string& path, size_t maxSizeMB);

    // Writes the status line, headers and body for `result` to `stream`. Public, so that a
    // program that streams can write the streaming header or a refusal itself.
    void WriteResponse(IBTLHTTPServerResponseStream* stream, EHTTPResult result,
                       BTLHTTPResponse& response);

protected:
    // The housekeeping tick: destroys every connection that is closed and not streaming.
    bool OnObjectSignalled(const IBTLKernelObject* object) override;

    // The program's answer to a request: fills `response` and returns the result that selects
    // the status line. Called on the event manager's thread.
    virtual EHTTPResult OnClientRequest(const BTLHTTPRequest& request,
                                        BTLHTTPResponse& response) = 0;
    // Called once after the streaming header went out (eStreamingStart). The program keeps
    // `stream` (and `request`) and ends the response with stream->EndResponse.
    virtual void OnClientRequestStreaming(const BTLHTTPRequest& request, BTLHTTPResponse& response,
                                          IBTLHTTPServerResponseStream* stream) {}
    // Called first for every request: eNoStreaming to answer through OnClientRequest,
    // eStreamingStart to stream, or eStreamingDeferred (any other value) to keep the
    // connection for a response the program writes later through `stream`.
    virtual EStreamingResponse OnInitialClientRequest(const BTLHTTPRequest& request,
                                                      BTLHTTPResponse& response,
                                                      IBTLHTTPServerResponseStream* stream) {
        return eNoStreaming;
    }

private:
    CRequestLogger* GetLogger() { return m_pLogger.get(); }
    void HandleClientDisconnect(CRequestSocket* socket);
    // true when the request went on to be streamed (EndResponse finishes it).
    bool ProcessHTTPRequest(CRequestSocket* socket);
    void ProcessDirect(CRequestSocket* socket, BTLHTTPResponse& response);
    void ProcessStreaming(CRequestSocket* socket, BTLHTTPResponse& response,
                          EStreamingResponse streaming);
    void RefuseRequest(CRequestSocket* socket);
    void DestroyAcceptor();

    std::unique_ptr<CServerSocket> m_pServerSocket;
    std::vector<CRequestSocket*> m_requestSockets;  // owned, in order of acceptance
    std::string m_serverName;
    std::unique_ptr<CRequestLogger> m_pLogger;
    BTLEventManager* m_pEventManager;
    BTLWaitableTimer m_timer;
    bool m_bDestroyed = false;
};

}  // namespace btl
