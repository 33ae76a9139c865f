#pragma once

// An outgoing raw-byte connection that its owner keeps alive: the protocol clients of the
// handlers (a FIX link, front-end links, a link to another installation's TCP output) use it.
//
// CInitiatingSocket creates a connector for a fixed address, waits for the outcome through the
// event manager, puts a stream driver (no framing) on the connected channel, and tells its
// owner about data, connection, failure and loss through the owner's ISink. It has no timer of
// its own: the owner calls OnTimer from its periodic timer, and each call made while the
// connection is idle starts one new attempt. Whether attempts go on after a failure or a loss is
// the owner's answer to OnSocketConnectFailed and OnSocketClosed (a bool that is false on
// entry; true keeps trying). An owner that answers false stops the object and may call
// Reconnect when its own reconnection time has come.
//
// Log lines: only the error "Failed to create connector for address [%s]"; failures and losses
// reach the owner, which logs them.
//
// Threads: construction, OnTimer, Write, Close, Reconnect, destruction and every callback run
// on the thread of the event manager passed to the constructor. Owner callbacks come from the
// event manager's dispatch and from inside the constructor, OnTimer, Reconnect and Write.
// Channels and drivers given up inside a callback are deleted at the end of the loop turn, so
// the owner may Close the object from inside its own callbacks.

#include <cstddef>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcStrmDriver.h"
#include "Brantel/BTLNonCopyable.h"

namespace btl {

class CInitiatingSocket : public IBTLIpcConnectorSink,
                          public IBTLIpcStrmDriverSink,
                          private BTLNonCopyable {
public:
    enum EState {
        eIdle = 0,        // no attempt under way; the next OnTimer starts one
        eConnecting = 1,  // an attempt is pending
        eConnected = 2,
        eStopped = 3,  // no further attempts until Reconnect
    };

    // The owner's interface.
    class ISink {
    public:
        virtual ~ISink() = default;
        // Bytes received; `data` is valid during the call only.
        virtual void OnSocketRead(CInitiatingSocket* socket, const unsigned char* data,
                                  size_t count) = 0;
        virtual void OnSocketConnected(const BTLIpcAddress& address, CInitiatingSocket* socket) = 0;
        // An attempt failed; set `retry` to keep trying (one attempt per OnTimer).
        virtual void OnSocketConnectFailed(const BTLIpcAddress& address, CInitiatingSocket* socket,
                                           bool& retry) = 0;
        // No connector exists for the address's protocol; the object has stopped.
        virtual void OnConnectorCreateFailed(const BTLIpcAddress& address,
                                             CInitiatingSocket* socket) = 0;
        // An established connection was lost; set `reconnect` to reconnect on the next OnTimer.
        virtual void OnSocketClosed(const BTLIpcAddress& address, CInitiatingSocket* socket,
                                    bool& reconnect) = 0;
    };

    // Neither `sink` nor `eventManager` is owned. With `connectNow`, the first attempt is made
    // here (and the owner may be called from inside the constructor).
    CInitiatingSocket(ISink* sink, BTLEventManager* eventManager, const BTLIpcAddress& address,
                      bool connectNow);
    // Releases the connector and the channel, then deletes the driver.
    virtual ~CInitiatingSocket();

    EState GetState() const { return m_eState; }
    const BTLIpcAddress& GetAddress() const { return m_address; }

    // One step of the connection cycle; does nothing unless the state is eIdle.
    void OnTimer();
    // Sends bytes while connected (true); otherwise false and nothing is queued. A failed write
    // reaches the owner as OnSocketClosed, possibly during this call.
    bool Write(const unsigned char* data, size_t count);
    // Closes the connection or abandons the attempt without telling the owner; eStopped.
    void Close();
    // A stopped object becomes idle and, with `now`, attempts at once. A live or pending
    // connection is left alone.
    void Reconnect(bool now);

    void OnIpcConnectSuccess(const BTLIpcAddress& address, IBTLIpcIO* io) override;
    void OnIpcConnectFailure(const BTLIpcAddress& address) override;
    void OnIpcDriverReadStrm(BTLIpcStrmDriver* driver, const unsigned char* data,
                             size_t count) override;
    void OnIpcDriverClose(BTLIpcStrmDriver* driver) override;

private:
    // Unregisters and closes the channel and the connector and hands them to deferred deletion.
    void Cleanup();
    void ReportConnectFailed();

    EState m_eState = eIdle;
    ISink* m_pSink;
    BTLEventManager* m_pEventManager;
    BTLIpcAddress m_address;
    IBTLIpcConnector* m_pConnector = nullptr;
    IBTLIpcIO* m_pChannel = nullptr;
    BTLIpcStrmDriver* m_pStrmDriver = nullptr;
    // Set when the outcome of an attempt arrives, so that OnTimer can tell one that completed
    // inside Connect.
    bool m_bOutcomeKnown = false;
};

}  // namespace btl
