#include "ConfigManager.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/ScheduledrestartProps.h>

#include <mutex>
#include <string>

namespace {

// Replays one transaction onto the Kernel's copy. An add of a handler the copy already holds
// edits it, so that a new initial image after a reconnection lays its changes onto the copy;
// removes are ignored, so the copy never loses a handler.
class CConfigLoader : public nvlcfg::IConfigXactApply {
public:
    explicit CConfigLoader(nvlcfg::CConfig& config) : m_config(config) {}

    void OnXactBegin() override {}
    void OnXactEnd() override {}

    void OnBeginAdd(nvlcfg::Entity, const std::string& name) override {
        m_handler = name;
        if (m_config.Handlers().FindByName(name) == nullptr) m_config.Handlers().Add(name);
    }
    void OnBeginEdit(nvlcfg::Entity entity, const std::string& name) override {
        if (entity == nvlcfg::Config) {
            m_handler.clear();
        } else if (entity == nvlcfg::Handler) {
            m_handler = name;
        }
    }
    void OnEndEdit() override { m_handler.clear(); }

    void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) override {
        if (m_handler.empty()) {
            m_config.Properties().SetArray(id, values.data(), values.size(), false);
        } else {
            Handler().Properties().SetArray(id, values.data(), values.size(), false);
        }
    }
    void OnEditProperty(unsigned int id, const std::string& value) override {
        if (m_handler.empty()) {
            m_config.Properties().SetString(id, value, false);
        } else {
            Handler().Properties().SetString(id, value, false);
        }
    }
    void OnEditProperty(unsigned int id, bool value) override {
        if (m_handler.empty()) {
            m_config.Properties().SetBool(id, value, false);
        } else {
            Handler().Properties().SetBool(id, value, false);
        }
    }
    void OnEditProperty(unsigned int id, std::int32_t value) override {
        if (m_handler.empty()) {
            m_config.Properties().SetInt(id, value, false);
        } else {
            Handler().Properties().SetInt(id, value, false);
        }
    }
    void OnEditPropertyNull(unsigned int id) override {
        if (m_handler.empty()) {
            m_config.Properties().SetNull(id, true);
        } else {
            Handler().Properties().SetNull(id, true);
        }
    }
    void OnRemove(nvlcfg::Entity, const std::string&) override {}

private:
    // Throws CNotFoundException for a name the copy lacks.
    nvlcfg::CHandler& Handler() { return m_config.Handlers().GetByName(m_handler); }

    nvlcfg::CConfig& m_config;
    std::string m_handler;
};

}  // namespace

CConfigManager::CConfigManager(std::function<void()> postReload)
    : m_postReload(std::move(postReload)) {}

void CConfigManager::AddObserver(IConfigLoadedObserver* observer) {
    m_observers.push_back(observer);
}

void CConfigManager::ApplyXact(const nvlcfg::CConfigXact& xact) {
    {
        std::lock_guard<btl::BTLCriticalSection> hold(m_lock);
        CConfigLoader loader(m_config);
        xact.Apply(&loader);  // logs a failing operation itself
    }
    if (m_firstConfigReceived) {
        if (m_postReload) m_postReload();
        return;
    }
    m_firstConfigReceived = true;
    uint64_t count = 0;
    {
        std::lock_guard<btl::BTLCriticalSection> hold(m_lock);
        count = m_config.Handlers().GetCount();
    }
    for (IConfigLoadedObserver* observer : m_observers) observer->OnConfigLoaded(*this, count);
}

void CConfigManager::EnumerateHandlers(nvlcfg::IConfigEnum& enumerator) {
    std::lock_guard<btl::BTLCriticalSection> hold(m_lock);
    nvlcfg::CConfigEnumParams params(enumerator);
    params.SetType(nvlcfg::CConfigEnumParams::Handlers);
    m_config.Enumerate(params);
}

void CConfigManager::Read(const std::function<void(const nvlcfg::CConfig&)>& reader) {
    std::lock_guard<btl::BTLCriticalSection> hold(m_lock);
    reader(m_config);
}

CSchedule CConfigManager::GetScheduledRestart(const std::string& handlerName) {
    std::lock_guard<btl::BTLCriticalSection> hold(m_lock);
    const nvlcfg::CHandler* handler = m_config.Handlers().FindByName(handlerName);
    if (handler == nullptr) return CSchedule();
    try {
        CScheduledrestartProps props;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, handler,
                                                              nvlcfg::CHandler::ScheduledRestart);
        const CScheduledrestartProps::Config& settings = props.GetConfig();
        return CSchedule::FromSettings(settings.enabled, settings.start, settings.stop);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to read the scheduled restart settings of handler %s [%s]",
                    handlerName.c_str(), e.what());
        return CSchedule();
    }
}
