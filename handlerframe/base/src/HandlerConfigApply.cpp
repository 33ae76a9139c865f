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
        if (m_notifier) m_notifier->SetRefreshExclusions(notifications);
        CConfigXactApplicator applicator(m_config, initial,
                                         (m_mode & CHandlerBase::eModeDeferredRemoval) != 0);
        xact.Apply(&applicator);
        OnConfigXactApplied(initial);
        btl::LogMsg("Applied config transaction in %d ms",
                    static_cast<int>(btl::TickDiff(btl::GetTickCount(), started)));
        if (m_notifier) m_notifier->ClearRefreshExclusions();
        scope.End();
    } catch (const std::exception& error) {
        if (m_notifier) m_notifier->ClearRefreshExclusions();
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
    if (m_state == ERunState::Running && m_handlerConnector) ProcessRefreshes(notifications);
    if (m_notifier) {
        if (m_handlerConnector) {
            try {
                m_notifier->SendPageFieldResyncs();
            } catch (const CClientConnectorDisconnectedException&) {
            } catch (const std::exception& error) {
                btl::LogErr("Failed to send page field resyncs to output handlers - %s",
                            error.what());
            }
        }
        m_notifier->FinishConfigXact();
    }
    if (!initial) {
        btl::LogInfo("Processed dynamic configuration from Config Server.");
    } else {
        btl::LogInfo("Processed initial configuration image from Config Server.");
        InitHandler();
    }
    TryHandlerPull_();
}

}  // namespace nvlhand::impl

namespace nvlhand::impl {

void CHandlerBaseImpl::OnConfigXactApplied(bool initial) {
    // The post-user and full-tick settings follow the handler's configuration.
    nvlcfg::CHandler* config = GetConfigHandler();
    nvldata::CHandler* handler = GetDataHandler();
    if (config != nullptr && handler != nullptr) {
        m_vpiManager->Reconfigure(*config, *handler);
        m_fullTickManager->Reconfigure(*config, *handler);
        // Full-tick mode switched on while running: without its queue nothing would be sent.
        if (m_state == ERunState::Running && m_fullTickManager->IsEnabled() &&
            (m_mode & CHandlerBase::eModeInput) != 0 && !m_fullTickTracker) {
            m_fullTickTracker = std::make_unique<nvldata::utils::CFullTickUpdateTracker>(
                *handler, CHandlerBase::GetOutputLayer(),
                m_fullTickManager->GetMaximumQueueLength());
        } else if (!m_fullTickManager->IsEnabled()) {
            m_fullTickTracker.reset();
        }
    }
    if (m_transport) m_transport->OnConfigXactApplied(initial);
}

}  // namespace nvlhand::impl
