#include "PageComposer/PageComposer.h"

#include "PageComposerImpl.h"
#include "RegionRegister.h"

#include <Brantel/BTLLogging.h>

#include <exception>

namespace nvl::pagebuilder {

CPageComposer::CPageComposer() : m_clock(btl::SystemClock()) {}

CPageComposer::CPageComposer(const btl::IClock& clock) : m_clock(clock) {}

CPageComposer::~CPageComposer() {
    Cleanup();
}

void CPageComposer::Initialise(nvlcfg::CHandler& configHandler, nvldata::CHandler& dataHandler,
                               bool immediateRegeneration) {
    // The implementation goes first: destroying its regions reaches the registers through the
    // old keys.
    Cleanup();
    try {
        m_impl = std::make_unique<CPageComposerImpl>(configHandler, dataHandler,
                                                     immediateRegeneration, m_clock);
        CLocalDataSetup& setup = CLocalDataSetup::Get();
        if (!setup.registered) {
            nvldata::CData& data = dataHandler.GetParent();
            setup.recordKey = static_cast<std::int64_t>(data.RecordLocalDataRegistrar().Register());
            setup.fieldDefKey =
                static_cast<std::int64_t>(data.FieldDefLocalDataRegistrar().Register());
            setup.registered = true;
        }
        m_impl->FullBuild();
    } catch (const std::exception& e) {
        btl::LogErr("Failed to initialise page building - [%s].", e.what());
        Cleanup();
    }
}

void CPageComposer::OnTimerTick() {
    if (m_impl) m_impl->OnTimerTick();
}

void CPageComposer::Cleanup() {
    m_impl.reset();
    CLocalDataSetup::DestroyInstance();
}

}  // namespace nvl::pagebuilder
