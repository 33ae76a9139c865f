#include "HandlerEP.h"

#include <Brantel/BTLLogging.h>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

void WarnDisconnected(const char* operation, const std::exception& error) {
    btl::LogWarn("Handler endpoint disconnected (%s) in %s", error.what(), operation);
}

}  // namespace

void CHandlerEP::OnInit() {
    m_imageSent.clear();
    try {
        GetCodec().HandlerReady(-1, false);
    } catch (const CClientConnectorDisconnectedException& error) {
        WarnDisconnected("OnInit", error);
    }
}

void CHandlerEP::OnHandlerReady(std::int32_t handlerId, bool response) {
    if (handlerId == m_handler->GetId()) return;
    try {
        nvldata::CHandlerDataCodec& codec = GetCodec();
        // An answer from a peer whose own "ready" was already answered: the messages crossed,
        // the peer has this handler's image and is already expecting none other.
        if (response && m_imageSent.contains(handlerId)) return;
        m_awaitingImage[handlerId] = true;
        if (!response) {
            codec.HandlerReady(handlerId, true);
            m_imageSent.insert(handlerId);
        }
        m_handler->AnnounceHandler(handlerId, true, codec);
    } catch (const CClientConnectorDisconnectedException& error) {
        WarnDisconnected("OnHandlerReady", error);
    }
}

void CHandlerEP::OnPeerDisconnected(std::int32_t handlerId) {
    m_imageSent.erase(handlerId);
    try {
        m_handler->AnnounceHandler(handlerId, false, GetCodec());
    } catch (const CClientConnectorDisconnectedException& error) {
        WarnDisconnected("OnPeerDisconnected", error);
    }
}

void CHandlerEP::OnSend(std::int32_t handlerId, nvldata::CDataXactInfo::EXactType type,
                        const nvldata::CDataXact& xact, std::uint32_t startTime) {
    const auto awaiting = m_awaitingImage.find(handlerId);
    if (awaiting != m_awaitingImage.end() && awaiting->second) {
        if (type != nvldata::CDataXactInfo::type_DataImage) {
            btl::LogMsg(
                "Ignoring transaction of type [%s] from handler ID [%d] - awaiting DataImage",
                nvldata::GetXactTypeName(type), handlerId);
            return;
        }
        awaiting->second = false;
    }
    m_handler->ApplyData(handlerId, type, xact, startTime);
}

void CHandlerEP::OnWriteMsg() {
    if (m_suppressPull) return;
    try {
        m_handler->HandlerOnWriteMsg(GetCodec());
    } catch (const CClientConnectorDisconnectedException& error) {
        WarnDisconnected("OnWriteMsg", error);
    }
}

void CHandlerEP::Announce(std::int32_t handlerId) {
    m_handler->AnnounceHandler(handlerId, true, GetCodec());
}

void CHandlerEP::TryPull() {
    if (HasCodec()) GetCodec().TryToWrite();
}

void CHandlerEP::PushXactAllowingPull(const nvldata::CRecipients& recipients,
                                      nvldata::CDataXactInfo::EXactType type,
                                      const nvldata::CDataXact& xact) {
    GetCodec().Send(recipients, type, xact, 0);
}

void CHandlerEP::PushXactSuppressingPull(const nvldata::CRecipients& recipients,
                                         nvldata::CDataXactInfo::EXactType type,
                                         const nvldata::CDataXact& xact) {
    nvldata::CHandlerDataCodec& codec = GetCodec();
    m_suppressPull = true;
    try {
        codec.Send(recipients, type, xact, 0);
    } catch (...) {
        m_suppressPull = false;
        throw;
    }
    m_suppressPull = false;
}

}  // namespace nvlhand::impl
