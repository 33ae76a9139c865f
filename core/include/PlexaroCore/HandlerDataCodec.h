#pragma once

// nvldata::CHandlerDataCodec: the handler data link, used at both ends (handler and Kernel
// side alike): handlers announce themselves (HandlerReady) and exchange data transactions
// (Send) with the handlers that map their records, every message routed by the Kernel. Write
// mode pull: the sink's OnWriteMsg is asked for more whenever the driver's queue has drained.
// See DataCodecBase.h for the version check, failures and trace lines.

#include <PlexaroCore/DataCodecBase.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/DataXactInfo.h>

#include <cstdint>

namespace nvldata {

class IHandlerDataSink : public IDataCodecBaseSink {
public:
    virtual void OnHandlerReady(std::int32_t sender, bool response) = 0;
    // `xact` is the codec's reading transaction: valid until the next transaction message.
    virtual void OnSend(std::int32_t sender, CDataXactInfo::EXactType type, const CDataXact& xact,
                        std::uint32_t startTime) = 0;

protected:
    ~IHandlerDataSink() = default;
};

class CHandlerDataCodec : public CDataCodecBase {
public:
    CHandlerDataCodec(btl::IBTLIpcIO* io, IHandlerDataSink* sink);

    // "SEND  CHandlerDataCodec::HandlerReady( dest: %d, response: %s )"
    void HandlerReady(std::int32_t dest, bool response);
    // Streams `xact` straight from the caller's values. "SEND  CHandlerDataCodec::Send( recips:
    // %s, xacttype: %s, xact: %s )"
    void Send(const CRecipients& recipients, CDataXactInfo::EXactType type, const CDataXact& xact,
              std::uint32_t startTime);

protected:
    bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) override;

private:
    IHandlerDataSink* m_sink;
    CDataXact m_readXact;
};

}  // namespace nvldata
