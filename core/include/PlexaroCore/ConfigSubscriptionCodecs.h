#pragma once

// The subscription link: the Configuration Server (provider) publishes the configuration image
// and its updates to the Kernel and the handlers (consumers), which subscribe by type and name.
//
// Provider: receives subscribe and unsubscribe; any other ID is logged ("Received incorrect
// message version from Config Provider Client [%x]") and answered with the incorrect-version
// message, the link staying open. Consumer: receives publishes and the incorrect-version
// answer; any other ID is skipped silently. See ConfigCodecBase.h for threads and bad input.

#include <PlexaroCore/ConfigCodecBase.h>
#include <PlexaroCore/ConfigMsgBase.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvlcfg {

class IConfigProviderSink {
public:
    virtual void OnSubscribe(SubscrType type, const std::string& name) = 0;
    virtual void OnUnsubscribe(SubscrType type, const std::string& name) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IConfigProviderSink() = default;
};

class IConfigConsumerSink {
public:
    virtual void OnVersionIncorrect(std::uint16_t remoteVersion) = 0;
    // The transaction stays the codec's and is deleted after the call. The sink may take the
    // notifications out of their holder and keep them; otherwise the codec deletes them.
    virtual void OnPublish(PublishType type, const CConfigXact& xact,
                           std::unique_ptr<CImageNotificationList>& notifications) = 0;
    virtual void OnClosed() = 0;

protected:
    ~IConfigConsumerSink() = default;
};

class CConfigConsumerCodec : public CConfigCodecBase {
public:
    CConfigConsumerCodec(btl::IBTLIpcIO* io, IConfigConsumerSink* sink);

    void Subscribe(SubscrType type, const std::string& name);
    void Unsubscribe(SubscrType type, const std::string& name);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IConfigConsumerSink* m_sink;
};

class CConfigProviderCodec : public CConfigCodecBase {
public:
    CConfigProviderCodec(btl::IBTLIpcIO* io, IConfigProviderSink* sink);

    // Borrows both for the call; null notifications send an empty list.
    void Publish(PublishType type, const CConfigXact& xact,
                 const CImageNotificationList* notifications);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

private:
    void OnLinkClosed() override { m_sink->OnClosed(); }
    IConfigProviderSink* m_sink;
};

}  // namespace nvlcfg
