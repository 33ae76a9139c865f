#pragma once

// nvlhand::impl::CHandlerConfigListener: the handler base's reactions to changes of its own
// configuration: the chain import and page stripping components follow the handler's and its
// record sets' settings, input persistence follows the handler's persistence settings, and
// both finish their work once a configuration transaction is complete.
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
    void OnRecordSetAdd(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs) override;
    void OnRecordSetEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs,
                         nvlcfg::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs) override;
    void OnFieldAdd(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs,
                    const nvlcfg::CField&) override;
    void OnFieldRemove(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs,
                       const nvlcfg::CField&) override;
    void OnFieldRename(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs,
                       const nvlcfg::CField&, const std::string&) override;

private:
    bool IsOwn(const nvlcfg::CHandler& handler) const;
    void FieldsChanged(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& rs);
    void ChainFileImportChanged(const nvlcfg::CRecordSet& rs);

    CHandlerBaseImpl& m_impl;
    nvlcfg::CConfig& m_config;
};

}  // namespace nvlhand::impl
