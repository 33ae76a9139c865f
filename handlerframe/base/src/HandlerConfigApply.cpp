// Application of the Configuration Server's publishes to the handler's models.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>
#include <PlexaroCore/DataModel.h>

#include "ConfigXactApplicator.h"
#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

void CHandlerBaseImpl::ConfigXact(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                                  const nvlcfg::CImageNotificationList* notifications) {
    m_configHandler = nullptr;
    m_dataHandler = nullptr;
    const bool initial = type == nvlcfg::PublishImage;
    if (initial && m_state != ERunState::Starting) {
        btl::LogErr(
            "Handler received unexpected 'initial' configuration from Config Server.  This "
            "configuration cannot be applied safely dynamically, and so is being ignored.  "
            "Please restart the handler as soon as possible to ensure that it has the correct "
            "configuration.  This may have occurred due to a problem in the Config Server; "
            "please check its log files.");
        return;
    }
    btl::LogInfo(initial ? "Applying initial configuration..."
                         : "Applying dynamic configuration...");
    const std::uint32_t started = btl::GetTickCount();
    try {
        nvldata::CScopedDataXact scope(m_data,
                                       initial ? nvldata::CDataXactInfo::type_InitialConfig
                                               : nvldata::CDataXactInfo::type_ConfigChange,
                                       true, nullptr, 0);
        CConfigXactApplicator applicator(m_config, initial,
                                         (m_mode & CHandlerBase::eModeDeferredRemoval) != 0);
        xact.Apply(&applicator);
        btl::LogMsg("Applied config transaction in %d ms",
                    static_cast<int>(btl::TickDiff(btl::GetTickCount(), started)));
        scope.End();
    } catch (const std::exception& error) {
        if (!initial) {
            btl::LogErr(
                "Failed to apply dynamic configuration transaction.  This handler may fail to "
                "operate correctly as a result, and should be restarted as soon as possible to "
                "ensure that a consistent configuration is used. Error: %s",
                error.what());
        } else {
            btl::LogAbort("Failed to apply initial configuration - %s", error.what());
            return;
        }
    }
    (void)notifications;  // used by the data link's refreshes once it exists
    if (!initial) {
        btl::LogInfo("Processed dynamic configuration from Config Server.");
        return;
    }
    btl::LogInfo("Processed initial configuration image from Config Server.");
    InitHandler();
}

}  // namespace nvlhand::impl
