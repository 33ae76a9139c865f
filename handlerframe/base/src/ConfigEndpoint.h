#pragma once

// The endpoint of the "ConfigServer" link: subscribes by the handler's name whenever the link
// comes up and hands every publish to the handler base to apply.

#include <HandlerFrame/ClientEndpoint.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CConfigEP
    : public TClientEndpoint<nvlcfg::CConfigConsumerCodec, nvlcfg::IConfigConsumerSink> {
public:
    using InitParams = CHandlerBaseImpl*;
    explicit CConfigEP(CHandlerBaseImpl* handler) : m_handler(handler) {}

    void OnVersionIncorrect(std::uint16_t remoteVersion) override;
    void OnPublish(nvlcfg::PublishType type, const nvlcfg::CConfigXact& xact,
                   std::unique_ptr<nvlcfg::CImageNotificationList>& notifications) override;

protected:
    void OnInit() override;

private:
    CHandlerBaseImpl* m_handler;
};

}  // namespace nvlhand::impl
