// The handler base's side of the Kernel data link. Sending data needs the handler notifier and
// the update trackers, applying it needs the mapping engine; until a handler has them, the link
// only keeps the handshake.

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>

#include "HandlerBaseImpl.h"
#include "HandlerEP.h"

namespace nvlhand::impl {

void CHandlerBaseImpl::ConnectHandlerData(unsigned int retryPeriodMs) {
    const std::string text = nvlconst::GetKernelHandlerDataAddress(m_id);
    btl::BTLIpcAddress address;
    if (!btl::BTLIpcAddress::ParseProtocolAddress(text, address, false)) {
        btl::LogFatal("Kernel-Handler address [%s] is invalid", text.c_str());
        return;
    }
    m_handlerConnector = std::make_unique<TClientConnector<CHandlerEP>>(
        "Kernel-Handler", &m_evtMgr, address, this, nullptr, retryPeriodMs);
}

void CHandlerBaseImpl::AnnounceHandler(std::int32_t, bool, nvldata::CHandlerDataCodec&) {
    // Only a handler that sends data (one with a handler notifier) announces itself with images.
}

void CHandlerBaseImpl::HandlerOnWriteMsg(nvldata::CHandlerDataCodec&) {
    // Nothing is pulled while the handler keeps no update tracker.
}

void CHandlerBaseImpl::ApplyData(std::int32_t, nvldata::CDataXactInfo::EXactType,
                                 const nvldata::CDataXact&, std::uint32_t) {
    // Received data is applied only through a mapping engine (output handlers).
}

}  // namespace nvlhand::impl
