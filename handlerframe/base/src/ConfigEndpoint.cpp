#include "ConfigEndpoint.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigXact.h>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

void CConfigEP::OnInit() {
    try {
        GetCodec().Subscribe(nvlcfg::SubscrHandler, m_handler->GetName());
    } catch (const std::exception& error) {
        btl::LogWarn("Config endpoint disconnected (%s) in OnInit", error.what());
    }
}

void CConfigEP::OnVersionIncorrect(std::uint16_t remoteVersion) {
    btl::LogFatal("Config Server version incorrect/codec failure.  Remote codec version: %d.",
                  static_cast<int>(remoteVersion));
}

void CConfigEP::OnPublish(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                          std::unique_ptr<nvlcfg::CImageNotificationList>& notifications) {
    if (btl::IsProtoLoggingEnabled() && nvlconst::IsCoreConfigProtoLog()) {
        std::string text;
        nvlcfg::CConfigXact::ToString(xact, text);
        btl::LogProto("%s", text.c_str());
    }
    m_handler->ConfigXact(type, xact, notifications.get());
}

}  // namespace nvlhand::impl
