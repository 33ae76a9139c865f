#pragma once

// nvlstatus::TClientEndpoint<Codec, Sink>: the base of an endpoint of a status link, for the
// single-client acceptors and connectors of Brantel (BTLEndpointAcceptors.h). The acceptor
// creates one endpoint per connection and calls Init_ with the open channel; the endpoint then
// owns the link's codec, receives the codec's callbacks as its Sink, and tells its owner once
// when the link closes. Codec() throws CClientConnectorDisconnectedException ("Codec not
// available") before Init_. Threads: the event manager's thread of the link only.

#include <Brantel/BTLClientConnector.h>
#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <memory>

namespace nvlstatus {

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

    // The codec saw its link close: the codec goes (nothing more can be sent on this link),
    // then the owner is told.
    void OnClosed(btl::BTLIpcMsgDriverEx*) override {
        m_closed = true;
        if (m_owner != nullptr) m_owner->OnEndpointClosed();
    }

    bool HasCodec() const { return m_codec != nullptr && !m_closed; }
    Codec& GetCodec() {
        if (!HasCodec()) throw CClientConnectorDisconnectedException("Codec not available");
        return *m_codec;
    }

protected:
    TClientEndpoint() = default;

    virtual void OnTimer() {}
    virtual void OnInit() {}

private:
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<Codec> m_codec;
    bool m_closed = false;
};

}  // namespace nvlstatus
