#pragma once

// Replays a configuration transaction from the Configuration Server onto the handler's own
// configuration model. Each operation becomes a model edit, whose change notifications drive
// the data model and the framework's listeners.
//
// A structurally wrong operation (an item outside its parent, a property edit with nothing
// current, an unknown or duplicate name) throws; CConfigXact::Apply logs it and skips the rest
// of that transaction, and the operations before it stay applied.
//
// Replace mode (the initial image) removes an existing handler of the same name before adding
// it. Deferred-removal mode keeps removed fields and records, marked removed, and revives them
// when they are added again.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigXact.h>

#include <exception>
#include <string>

namespace nvlhand::impl {

class CConfigXactApplyException : public std::exception {
public:
    explicit CConfigXactApplyException(const std::string& detail = std::string());
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CConfigXactApplicator : public nvlcfg::IConfigXactApply {
public:
    CConfigXactApplicator(nvlcfg::CConfig& config, bool replaceHandler, bool deferredRemoval);

    void OnXactBegin() override;
    void OnXactEnd() override;
    void OnBeginAdd(nvlcfg::Entity entity, const std::string& name) override;
    void OnBeginEdit(nvlcfg::Entity entity, const std::string& name) override;
    void OnEndEdit() override;
    void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) override;
    void OnEditProperty(unsigned int id, const std::string& value) override;
    void OnEditProperty(unsigned int id, bool value) override;
    void OnEditProperty(unsigned int id, std::int32_t value) override;
    void OnEditPropertyNull(unsigned int id) override;
    void OnRemove(nvlcfg::Entity entity, const std::string& name) override;

private:
    void Reset();
    void RequireParent(const void* parent, const char* operation, const std::string& name,
                       const char* parentKind) const;
    template <class F>
    void EditCurrent(F&& edit);

    nvlcfg::CConfig& m_config;
    bool m_replaceHandler;
    bool m_deferredRemoval;
    nvlcfg::Entity m_level = nvlcfg::Config;
    nvlcfg::CHandler* m_handler = nullptr;
    nvlcfg::CRecordSet* m_recordSet = nullptr;
    nvlcfg::CSource* m_source = nullptr;
    nvlcfg::CField* m_field = nullptr;
    nvlcfg::CRecord* m_record = nullptr;
    nvlcfg::CSourceMapping* m_sourceMapping = nullptr;
};

}  // namespace nvlhand::impl
