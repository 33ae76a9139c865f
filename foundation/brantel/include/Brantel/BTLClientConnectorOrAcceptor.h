#pragma once

// One link whose side is decided at run time: TClientConnectorOrAcceptor<E> holds either a
// client connector (retry period 10 000 ms, no sink) or a single-client acceptor for it. The two
// partners of a fault-tolerant pair use one each: the side marked as listening an acceptor, the
// other a connector. The kind is fixed for the object's life; a kind that is neither builds
// nothing and throws CClientConnectorOrAcceptorBadTypeException from OnTimer and Endpoint.
//
// Threads: as the connector and the acceptor, everything on the event manager's thread.

#include <cstdint>
#include <exception>
#include <string>

#include "Brantel/BTLClientConnector.h"
#include "Brantel/BTLConnectionSupport.h"
#include "Brantel/BTLEndpointAcceptors.h"

// Text: "TClientConnectorOrAcceptor is neither connector nor acceptor", then ": " and the
// detail when one is given.
class CClientConnectorOrAcceptorBadTypeException : public std::exception {
public:
    explicit CClientConnectorOrAcceptorBadTypeException(const char* detail = nullptr)
        : m_text(btl::TextWithDetail("TClientConnectorOrAcceptor is neither connector nor acceptor",
                                     detail)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

template <class E>
class TClientConnectorOrAcceptor {
public:
    enum EKind : uint32_t {
        eConnector = 0,
        eAcceptor = 1,
    };

    // The retry period of the connector kind.
    static constexpr unsigned int kRetryPeriodMs = 10000;

    TClientConnectorOrAcceptor(EKind kind, const char* name, btl::BTLEventManager* eventManager,
                               const btl::BTLIpcAddress& address, typename E::InitParams params)
        : m_eKind(kind) {
        if (kind == eConnector) {
            m_pConnector = new TClientConnector<E>(name, eventManager, address, params, nullptr,
                                                   kRetryPeriodMs);
        } else if (kind == eAcceptor) {
            m_pAcceptor = new TSingleClientAcceptor<E>(name, eventManager, address, params);
        }
    }

    ~TClientConnectorOrAcceptor() {
        delete m_pConnector;
        delete m_pAcceptor;
    }

    TClientConnectorOrAcceptor(const TClientConnectorOrAcceptor&) = delete;
    TClientConnectorOrAcceptor& operator=(const TClientConnectorOrAcceptor&) = delete;

    // From the owner's periodic timer: the connector's Connect(false) or the acceptor's Listen().
    void OnTimer() {
        if (m_eKind == eConnector) {
            m_pConnector->Connect(false);
        } else if (m_eKind == eAcceptor) {
            m_pAcceptor->Listen();
        } else {
            throw CClientConnectorOrAcceptorBadTypeException("OnTimer");
        }
    }

    // The live endpoint; CClientConnectorDisconnectedException while the link is down.
    E* Endpoint() {
        if (m_eKind == eConnector) return m_pConnector->Endpoint();
        if (m_eKind == eAcceptor) return m_pAcceptor->Endpoint();
        throw CClientConnectorOrAcceptorBadTypeException("Endpoint()");
    }

    EKind GetKind() const { return m_eKind; }
    TClientConnector<E>* GetConnector() const { return m_pConnector; }
    TSingleClientAcceptor<E>* GetAcceptor() const { return m_pAcceptor; }

private:
    EKind m_eKind;
    TClientConnector<E>* m_pConnector = nullptr;
    TSingleClientAcceptor<E>* m_pAcceptor = nullptr;
};
