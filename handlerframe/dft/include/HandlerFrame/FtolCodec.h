#pragma once

// The codec of the data fault-tolerance pipe: owns the framed driver over the pipe's channel,
// writes the pipe's messages (FtolMsgs.h) and hands every received one to its sink, the pipe's
// endpoint.
//
// The driver runs in pull mode: whenever its queue has drained, OnWriteReady lets the sink
// send its next message at once.
//
// Bad input never ends the handler nor drops the link: a body shorter than its fields, a body
// that does not decode, or an unknown message ID drops that one message with an error line,
// and the next message is read normally. A tag message that arrives while the handler offers
// no tag class is skipped whole; a cancel is read and has no effect.
//
// Send operations pass on exceptions from the driver or a tag's own stream to the caller.
// Threads: the channel's event-loop thread. Owns the driver, not the channel or the sink.

#include <Brantel/BTLIpcIO.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <HandlerFrame/FtolMsgs.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ovrel {

class IFtolCodecSinkBase {
public:
    // The driver has room for more output; the sink may send one more message now.
    virtual void OnWriteReady() = 0;
    // The channel closed or failed. Comes once.
    virtual void OnClosed() = 0;

protected:
    ~IFtolCodecSinkBase() = default;
};

class IFtolCodecSink : public IFtolCodecSinkBase {
public:
    // Leaves `tag` empty when the handler has no tag class.
    virtual void CreateUpdateTag(TagDataPtr& tag) = 0;
    virtual void OnUpdateTag(const std::string& recordSet, const std::string& record,
                             const TagDataPtr& tag, std::int32_t sequence) = 0;
    virtual void OnFeedbackACK(const std::string& recordSet, const std::string& record,
                               std::int32_t sequence) = 0;
    virtual void OnFeedbackThrottle(const std::string& recordSet, const std::string& record,
                                    std::int32_t sequence) = 0;
    virtual void OnFeedbackNAK(const std::string& recordSet, const std::string& record,
                               std::int32_t sequence) = 0;
    // `xact` lives only for the call.
    virtual void OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) = 0;
    // An empty record name asks for the image of the whole record set.
    virtual void OnImageRequest(const std::string& recordSet, const std::string& record) = 0;
    virtual void OnImageClearRequest() = 0;

protected:
    ~IFtolCodecSink() = default;
};

class CFtolCodecBase : public btl::IBTLIpcMsgDriverExSink {
public:
    // Creates the driver over `io` in pull mode, with the codec as its sink.
    CFtolCodecBase(btl::IBTLIpcIO* io, IFtolCodecSinkBase* sink);
    ~CFtolCodecBase() override;
    CFtolCodecBase(const CFtolCodecBase&) = delete;
    CFtolCodecBase& operator=(const CFtolCodecBase&) = delete;

    void OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_pDriver; }

protected:
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_pDriver;
    IFtolCodecSinkBase* m_pSinkBase;
};

class CFtolCodec : public CFtolCodecBase {
public:
    CFtolCodec(btl::IBTLIpcIO* io, IFtolCodecSink* sink);

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;

    void SendData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved);
    void SendImageClearRequest();
    void SendUpdateTag(const std::string& recordSet, const std::string& record, const ITagData* tag,
                       std::int32_t sequence);
    void SendFeedbackACK(const std::string& recordSet, const std::string& record,
                         std::int32_t sequence);
    void SendFeedbackThrottle(const std::string& recordSet, const std::string& record,
                              std::int32_t sequence);
    void SendImageRequest(const std::string& recordSet, const std::string& record);

private:
    // Reads the body into `message`; false (with an error line) when it does not decode.
    bool Read(btl::BTLIpcMsgDriverEx* driver, btl::IBTLIpcMsg& message, std::uint32_t msgId,
              std::uint32_t bodyLength);
    void Dispatch(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId, std::uint32_t bodyLength);

    IFtolCodecSink* m_pSink;
};

}  // namespace ovrel
