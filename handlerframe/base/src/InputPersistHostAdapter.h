#pragma once

// nvlhand::impl::CInputPersistHostAdapter: what input persistence asks of its handler,
// answered from the handler base. A handler keeps no private blobs in its persistence files,
// so the blob sizes and upgrades keep their neutral defaults.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/InputPersistHost.h>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CInputPersistHostAdapter : public ihpersist::IInputPersistHost {
public:
    explicit CInputPersistHostAdapter(CHandlerBaseImpl& impl) : m_impl(impl) {}

    const std::string& GetPersistHandlerName() const override;
    nvldata::CData& GetPersistDataModel() override;
    // Only called while the handler's data-model node exists (persistence lives inside it).
    nvldata::CHandler& GetPersistDataHandler() override;
    bool IsInputHandler() const override;
    bool IsHandlerRunning() const override;
    bool HasConfiguredRecordSet(const std::string& name) const override;
    // Updates are taken from the outgoing layer and restored into the incoming one, from
    // which the output data pipeline rebuilds what is sent.
    std::uint64_t GetPersistenceSourceLayer() const override;
    std::uint64_t GetPersistenceDestLayer() const override;

private:
    CHandlerBaseImpl& m_impl;
};

}  // namespace nvlhand::impl
