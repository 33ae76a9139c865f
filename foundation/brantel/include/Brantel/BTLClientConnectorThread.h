#pragma once

// The client connector on a thread of its own: TClientConnectorThread<E> runs one
// TClientConnector<E> (BTLClientConnector.h) with an event manager of its own on a worker
// thread, so that a program whose own thread must not block (a GUI) keeps its links up.
//
// The thread ticks the connector every kTickPeriodMs (also its retry period). The connector, the
// endpoint and every call of the owner's Sink run on the connector thread: the Sink hands what
// it learns over to its own thread itself. Other threads queue work for the endpoint in queues
// the endpoint locks itself and then call the thread's IProcessRequestNotifier; the endpoint
// (which also derives from IRequestProcessor) serves it on the connector thread.
//
// Lifecycle: the constructor starts the thread; the thread creates its event manager and the
// connector (whose first attempt starts at once) and runs the loop; the destructor asks the
// thread to stop, waits up to 30 000 ms, and destroys what the thread left. A stop asked for
// before the thread has created its event manager is posted to the thread's message queue and
// ends the loop as soon as it starts.
//
// An exception that leaves the endpoint or the Sink ends the loop and the thread (logged by
// BTLThread); the destructor still completes.

#include <cstdint>
#include <mutex>
#include <string>

#include "Brantel/BTLClientConnector.h"
#include "Brantel/BTLEvent.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLThread.h"
#include "Brantel/BTLWaitableTimer.h"

// Handed by the owner to the objects on other threads that queue work for the endpoint. Every
// operation is callable from any thread.
class IProcessRequestNotifier {
public:
    // Asks the endpoint to serve its queued requests (BTLEvtSetException on failure).
    virtual void NotifyRequest() = 0;
    // Asks for one ProcessDelayed call `milliseconds` from now; a later call re-arms it
    // (BTLWTmrSetException on failure).
    virtual void NotifyAfter(unsigned int milliseconds) = 0;
    // Withdraws a pending NotifyAfter (BTLWTmrCancelException on failure).
    virtual void CancelNotify() = 0;

protected:
    ~IProcessRequestNotifier() = default;
};

// Implemented by the endpoint of a connector thread; called on the connector thread while the
// link is up.
class IRequestProcessor {
public:
    // Serve everything other threads have queued.
    virtual void ProcessRequests() = 0;
    // The work that was scheduled with NotifyAfter.
    virtual void ProcessDelayed() = 0;

protected:
    ~IRequestProcessor() = default;
};

template <class E>
class TClientConnectorThread : public btl::BTLThread,
                               public btl::IBTLEventManagerSink,
                               public IProcessRequestNotifier {
public:
    using Connector = TClientConnector<E>;
    using Sink = typename Connector::Sink;

    // The tick period of the thread and the retry period of its connector.
    static constexpr unsigned int kTickPeriodMs = 2000;
    // How long the destructor waits for the thread to end.
    static constexpr uint32_t kStopTimeoutMs = 30000;

    // Creates the timers and the request event (BTLWTmrCreateException, BTLEvtCreateException),
    // then starts the thread (BTLThreadStartException). The connector reads `clock` (not owned;
    // it must outlive this object) for its retry period.
    TClientConnectorThread(const char* name, const btl::BTLIpcAddress& address,
                           typename E::InitParams params, Sink* sink,
                           const btl::IClock& clock = btl::SystemClock())
        : m_pClock(&clock),
          m_tickTimer(false),
          m_delayTimer(true),
          m_name(name != nullptr ? name : ""),
          m_address(address),
          m_params(params),
          m_pSink(sink) {
        m_requestEvent.Create(false, false, nullptr);
        Start();
    }

    ~TClientConnectorThread() override {
        try {
            if (GetHandle() != btl::kInvalidHandle) Stop(kStopTimeoutMs);
        } catch (...) {
            // Stop only throws when no thread is held: nothing to wait for then.
        }
        // Left by a thread whose loop ended with an exception; the thread has ended by now.
        delete m_pConnector;
        m_pConnector = nullptr;
        std::lock_guard<std::mutex> lock(m_emLock);
        delete m_pEventManager;
        m_pEventManager = nullptr;
    }

    // Stops the connector thread's loop through its event manager; before the thread has made
    // one, posts the stop to the thread's queue, where the loop finds it when it starts.
    int RequestStop() override {
        std::lock_guard<std::mutex> lock(m_emLock);
        if (m_pEventManager == nullptr) return BTLThread::RequestStop();
        m_pEventManager->Stop();
        return 1;
    }

    std::string& GetThreadName(std::string& name) override {
        name = m_name;
        return name;
    }

    uint32_t ThreadMain(void*) override {
        m_tickTimer.Set(0, static_cast<int32_t>(kTickPeriodMs), false);
        btl::BTLEventManager* em = new btl::BTLEventManager;
        {
            std::lock_guard<std::mutex> lock(m_emLock);
            delete m_pEventManager;
            m_pEventManager = em;
        }
        em->RegisterObject(&m_tickTimer, this);
        em->RegisterObject(&m_requestEvent, this);
        em->RegisterObject(&m_delayTimer, this);
        delete m_pConnector;
        m_pConnector =
            new Connector(m_name.c_str(), em, m_address, m_params, m_pSink, kTickPeriodMs,
                          *m_pClock);
        em->Run();
        delete m_pConnector;
        m_pConnector = nullptr;
        em->UnregisterObject(&m_tickTimer);
        em->UnregisterObject(&m_requestEvent);
        em->UnregisterObject(&m_delayTimer);
        std::lock_guard<std::mutex> lock(m_emLock);
        delete m_pEventManager;
        m_pEventManager = nullptr;
        return 0;
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override {
        if (object == &m_tickTimer) {
            if (m_pConnector != nullptr) {
                m_pConnector->Connect(false);
                if (m_bRequestPending) NotifyRequest();
            }
        } else if (object == &m_requestEvent) {
            if (m_pConnector != nullptr && m_pConnector->IsConnected()) {
                m_bRequestPending = false;
                m_pConnector->Endpoint()->ProcessRequests();
            } else {
                m_bRequestPending = true;
            }
        } else if (object == &m_delayTimer) {
            // A manual-reset timer stays signalled until it is set again: re-arm, then disarm.
            m_delayTimer.Set(-kResetDelay100ns, 0, false);
            m_delayTimer.Cancel();
            if (m_pConnector != nullptr && m_pConnector->IsConnected()) {
                m_pConnector->Endpoint()->ProcessDelayed();
            }
        }
        return true;
    }

    bool OnObjectAbandoned(const btl::IBTLKernelObject*) override { return true; }

    void NotifyRequest() override { m_requestEvent.Set(); }

    void NotifyAfter(unsigned int milliseconds) override {
        m_delayTimer.Set(-static_cast<int64_t>(milliseconds) * 10000, 0, false);
    }

    void CancelNotify() override { m_delayTimer.Cancel(); }

    // The connector while the thread body runs, for use on the connector thread only (from the
    // Sink's callbacks); null otherwise.
    Connector* GetConnector() const { return m_pConnector; }

private:
    // The one-shot arming that resets the delay timer: 100 ms in 100-nanosecond units.
    static constexpr int64_t kResetDelay100ns = 100 * 10000;

    const btl::IClock* m_pClock;
    btl::BTLWaitableTimer m_tickTimer;
    btl::BTLEvent m_requestEvent;
    btl::BTLWaitableTimer m_delayTimer;
    Connector* m_pConnector = nullptr;
    btl::BTLEventManager* m_pEventManager = nullptr;
    bool m_bRequestPending = false;
    std::string m_name;
    btl::BTLIpcAddress m_address;
    typename E::InitParams m_params;
    Sink* m_pSink;
    // Guards m_pEventManager between the connector thread and RequestStop.
    std::mutex m_emLock;
};
