#pragma once

// The endpoint of the "Kernel-Handler" link, on which handlers exchange data transactions
// through the Kernel. When the link comes up the handler tells every other handler that it is
// ready; a handler that hears that (or the answer to its own) expects a DataImage from that
// peer before anything else, and announces the peer to the handler base, which sends it an
// image when it is interested. Transactions from a peer whose image has not arrived are
// dropped. When two handlers come up together their "ready" messages cross, and each hears the
// other's "ready" and then its answer: the peer gets one image for that pair, not two, since a
// second image would repeat everything the peer has already taken in.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/ClientEndpoint.h>
#include <PlexaroCore/HandlerDataCodec.h>

#include <cstdint>
#include <map>
#include <set>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CHandlerEP final
    : public TClientEndpoint<nvldata::CHandlerDataCodec, nvldata::IHandlerDataSink> {
public:
    using InitParams = CHandlerBaseImpl*;
    explicit CHandlerEP(CHandlerBaseImpl* handler) : m_handler(handler) {}

    void OnWriteMsg() override;
    void OnPeerDisconnected(std::int32_t handlerId) override;
    void OnHandlerReady(std::int32_t handlerId, bool response) override;
    void OnSend(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                const nvldata::CDataXact& xact, std::uint32_t startTime) override;

    // Sends with start time 0. The suppressing form keeps the driver's write notifications
    // raised meanwhile from pulling further records. Both throw
    // CClientConnectorDisconnectedException without a codec.
    void PushXactAllowingPull(const nvldata::CRecipients& recipients,
                              nvldata::CDataXactInfo::EXactType type,
                              const nvldata::CDataXact& xact);
    void PushXactSuppressingPull(const nvldata::CRecipients& recipients,
                                 nvldata::CDataXactInfo::EXactType type,
                                 const nvldata::CDataXact& xact);

    // Announces `handlerId` to the handler base again (a deferred image).
    void Announce(std::int32_t handlerId);
    // Lets the driver pull (OnWriteMsg) while it can write; nothing without a codec.
    void TryPull();

protected:
    void OnInit() override;

private:
    CHandlerBaseImpl* m_handler;
    std::map<std::int32_t, bool> m_awaitingImage;
    // Peers whose own "ready" this link has already answered with an image since they came up.
    std::set<std::int32_t> m_imageSent;
    bool m_suppressPull = false;
};

}  // namespace nvlhand::impl
