// The handler base's raw data transfer: one per handler, owned by the handler base.

#include <HandlerFrame/FtolRawDataTransfer.h>
#include <HandlerFrame/HandlerBase.h>

#include "HandlerBaseImpl.h"
#include "HandlerFtolSettings.h"

namespace nvlhand {

CFtolRawDataTransfer* CHandlerBase::RegisterFtolRawDataTransfer(
    IFtolRawDataTransferSendSink* sink) {
    std::unique_ptr<CFtolRawDataTransfer>& transfer = m_impl->RawDataTransfer();
    if (transfer) return nullptr;
    transfer =
        std::make_unique<CFtolRawDataTransfer>(*this, sink, m_impl->GetFtolSettings().GetPartner());
    return transfer.get();
}

}  // namespace nvlhand
