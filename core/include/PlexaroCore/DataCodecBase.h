#pragma once

// nvldata::CDataCodecBase: what the codecs of the handler data link and of the status data link
// share (HandlerDataCodec.h, StatusDataCodecs.h). A codec owns the framed message driver of its
// link and is the driver's sink: sending is a call on the codec, which builds the message and
// writes it; receiving arrives as the driver's read notification, on which the codec reads the
// message and calls its sink. A codec keeps no state of the conversation.
//
// The version check of the data links is a check of message IDs. A codec answers every ID it
// does not receive (after the warning "Received incorrect Data message ID/version from peer
// [id: %x]") with CIncorrectVersionMsg, version 2, to the sender; an incoming
// CIncorrectVersionMsg is logged as an error and calls no sink; ID 1 reports a peer that
// disconnected. The link stays open in every case.
//
// A message that does not decode (shorter than its fields, a malformed transaction) throws out
// of the read notification: the driver logs it and drops the link. The sink is not called.
//
// Protocol trace lines ("SEND  ..." before a message goes, "RECV  ..." after one was read and
// before its sink call) are built only when the process's protocol logging is on and the core
// data protocol switch (nvlconst::IsCoreDataProtoLog) is on.
//
// A codec runs on the thread of its endpoint: its sends and its read notification must not run
// at the same time. Destroying the codec destroys the driver; the owner keeps the IO object.

#include <PlexaroCore/DataCodecMsgs.h>

#include <Brantel/BTLIpcDriverTypes.h>
#include <Brantel/BTLIpcMsgDriverEx.h>

#include <cstdint>
#include <memory>

namespace btl {
class IBTLIpcIO;
}

namespace nvldata {

// The operations every data codec sink begins with.
class IDataCodecBaseSink {
public:
    // The driver has room for more messages: a sink that holds data back writes it now.
    virtual void OnWriteMsg() = 0;
    // The Kernel reported that the peer with that handler ID disconnected.
    virtual void OnPeerDisconnected(std::int32_t sender) = 0;
    // The link closed.
    virtual void OnClosed() = 0;

protected:
    ~IDataCodecBaseSink() = default;
};

class CDataCodecBase : public btl::IBTLIpcMsgDriverExSink {
public:
    static constexpr std::size_t c_freeBlockLimit = 16;

    CDataCodecBase(const CDataCodecBase&) = delete;
    CDataCodecBase& operator=(const CDataCodecBase&) = delete;
    ~CDataCodecBase() override;

    // Lets the driver pull messages: calls the sink's OnWriteMsg while the driver's write queue
    // is empty and the link is open.
    void TryToWrite();
    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_driver; }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx* driver) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

    // Both protocol trace switches are on (the core switch is read once per process).
    static bool IsProtoLogOn();

protected:
    // Makes the driver over `io` (not owned) with this codec as its sink.
    CDataCodecBase(btl::IBTLIpcIO* io, IDataCodecBaseSink* sink, btl::BTLIpcMsgWriteMode mode);

    // Reads a message of an ID the derived codec receives, writes its RECV line and calls its
    // sink; false for any other ID.
    virtual bool ReadKnownMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) = 0;
    // Writes the message to its destination or recipients.
    void Write(const msgs::CBaseMsg& message);

private:
    void ReadOtherMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId);

    IDataCodecBaseSink* m_baseSink;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

}  // namespace nvldata
