#pragma once

// TClientEndpoint<Codec, Sink>: the common base of a handler's client endpoints. A client
// connector (Brantel/BTLClientConnector.h) creates one endpoint per established connection
// and calls Init_ with the open channel; the endpoint then owns the link's codec, receives the
// codec's callbacks as its Sink, and tells the connector once when the link closes.
//
// Derived endpoints implement the sink's other operations and may override OnInit (the link
// is up; send what opens the protocol) and OnTimer (the owner's timer ticks while connected).
// Codec() throws CClientConnectorDisconnectedException ("Codec not available") before Init_.
//
// Threads: the handler's event-loop thread only.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLIpcIO.h>

#include <memory>

namespace nvlhand {

template <class Codec, class Sink>
class TClientEndpoint : public Sink {
public:
    TClientEndpoint(const TClientEndpoint&) = delete;
    TClientEndpoint& operator=(const TClientEndpoint&) = delete;
    virtual ~TClientEndpoint() = default;

    // Keeps the owner, puts a new codec on `io` (replacing any earlier one) and calls OnInit.
    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
        m_owner = owner;
        m_codec = std::make_unique<Codec>(io, this);
        OnInit();
    }
    void TimerTick_() { OnTimer(); }

    // The codec saw its link close.
    void OnClosed() override {
        if (m_owner != nullptr) m_owner->OnEndpointClosed();
    }

protected:
    TClientEndpoint() = default;

    Codec& GetCodec() {
        if (!m_codec) throw CClientConnectorDisconnectedException("Codec not available");
        return *m_codec;
    }
    bool HasCodec() const { return m_codec != nullptr; }

    virtual void OnTimer() {}
    virtual void OnInit() {}

private:
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<Codec> m_codec;
};

}  // namespace nvlhand
