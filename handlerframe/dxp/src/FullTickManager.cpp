#include <HandlerFrame/FullTickManager.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/FullTickProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <exception>

namespace nvlhand {

CFullTickManager::CFullTickManager(const CHandlerBase* base) : m_base(base) {}
CFullTickManager::~CFullTickManager() = default;

void CFullTickManager::Reconfigure(const nvlcfg::CHandler& config, nvldata::CHandler& handler) {
    if (config.Properties().IsNull(nvlcfg::CHandler::FullTick)) return;
    try {
        CFullTickProps bag;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, &config,
                                                              nvlcfg::CHandler::FullTick);
        const CFullTickProps::Config& read = bag.GetConfig();
        if (!m_settings) m_settings = std::make_unique<Settings>();
        m_settings->fullTickMode = read.fullTickMode;
        m_settings->maximumQueueLength = read.fullTickMode ? read.maximumQueueLength : 0;
        m_settings->populateUpdateTypeField = read.fullTickMode && read.populateUpdateTypeField;
        try {
            handler.Properties().SetBool(nvldata::CHandler::prop_FullTick, read.fullTickMode,
                                         true);
        } catch (const std::exception& e) {
            btl::LogWarn("Config Handler unable to update Data Model property [pid_FullTick]: %s",
                         e.what());
        }
    } catch (const std::exception&) {
        btl::LogWarn("Invalid details provided for FullTick.  Using default value.");
    }
}

bool CFullTickManager::IsEnabled() const { return m_settings && m_settings->fullTickMode; }

std::uint64_t CFullTickManager::GetMaximumQueueLength() const {
    return IsEnabled() ? m_settings->maximumQueueLength : 0;
}

bool CFullTickManager::NeedPopulateUpdateTypeField() const {
    return IsEnabled() && m_settings->populateUpdateTypeField;
}

}  // namespace nvlhand
