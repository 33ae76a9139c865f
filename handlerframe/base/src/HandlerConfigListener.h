#pragma once

// nvlhand::impl::CHandlerConfigListener: the handler base's reactions to changes of its own
// configuration: input persistence follows the handler's persistence settings and restores
// once a configuration transaction is complete.
//
// Threads: the handler's event-loop thread, like the configuration model.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigChange.h>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CHandlerConfigListener : public nvlcfg::IConfigChange {
public:
    // Registers with `config`; deregisters on destruction.
    CHandlerConfigListener(CHandlerBaseImpl& impl, nvlcfg::CConfig& config);
    ~CHandlerConfigListener();
    CHandlerConfigListener(const CHandlerConfigListener&) = delete;
    CHandlerConfigListener& operator=(const CHandlerConfigListener&) = delete;

    void OnHandlerAdd(const nvlcfg::CHandler& handler) override;
    void OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) override;
    void OnConfigXactComplete(const nvlcfg::CConfig&) override;

private:
    bool IsOwn(const nvlcfg::CHandler& handler) const;

    CHandlerBaseImpl& m_impl;
    nvlcfg::CConfig& m_config;
};

}  // namespace nvlhand::impl
