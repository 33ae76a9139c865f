#include <PlexaroCore/ConfigMsgs.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>

#include <Brantel/BTLLogging.h>

namespace nvlcfg {

CConfigConsumerCodec::CConfigConsumerCodec(btl::IBTLIpcIO* io, IConfigConsumerSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

void CConfigConsumerCodec::Subscribe(SubscrType type, const std::string& name) {
    cfgmsg::CSubscribeMsg message;
    message.subscrType = type;
    message.name = name;
    Write(message);
}

void CConfigConsumerCodec::Unsubscribe(SubscrType type, const std::string& name) {
    cfgmsg::CUnsubscribeMsg message;
    message.subscrType = type;
    message.name = name;
    Write(message);
}

void CConfigConsumerCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                              std::uint32_t) {
    switch (msgId) {
        case cfgmsg::CIncorrectVersionMsg::c_msgId: {
            cfgmsg::CIncorrectVersionMsg message;
            driver->ReadMsg(&message);
            m_sink->OnVersionIncorrect(message.version);
            break;
        }
        case cfgmsg::CPublishMsg::c_msgId: {
            cfgmsg::CPublishMsg message{cfgmsg::ForReading{}};
            driver->ReadMsg(&message);
            std::unique_ptr<CImageNotificationList> notifications = message.notifications.Take();
            m_sink->OnPublish(static_cast<PublishType>(message.publishType), *message.xact.Get(),
                              notifications);
            break;
        }
        default:
            break;
    }
}

CConfigProviderCodec::CConfigProviderCodec(btl::IBTLIpcIO* io, IConfigProviderSink* sink)
    : CConfigCodecBase(io), m_sink(sink) {}

void CConfigProviderCodec::Publish(PublishType type, const CConfigXact& xact,
                                   const CImageNotificationList* notifications) {
    cfgmsg::CPublishMsg message;
    message.publishType = type;
    message.xact.Borrow(&xact);
    message.notifications.Borrow(notifications);
    Write(message);
}

void CConfigProviderCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                              std::uint32_t) {
    switch (msgId) {
        case cfgmsg::CSubscribeMsg::c_msgId: {
            cfgmsg::CSubscribeMsg message;
            driver->ReadMsg(&message);
            m_sink->OnSubscribe(static_cast<SubscrType>(message.subscrType), message.name);
            break;
        }
        case cfgmsg::CUnsubscribeMsg::c_msgId: {
            cfgmsg::CUnsubscribeMsg message;
            driver->ReadMsg(&message);
            m_sink->OnUnsubscribe(static_cast<SubscrType>(message.subscrType), message.name);
            break;
        }
        default:
            btl::LogWarn("Received incorrect message version from Config Provider Client [%x]",
                         msgId);
            AnswerIncorrectVersion();
            break;
    }
}

}  // namespace nvlcfg
