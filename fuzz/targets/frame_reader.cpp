// The framed driver's reader on a peer's bytes, arriving in pieces: each whole frame is read
// as the message its ID names (a log message, a routing frame the Kernel parses and copies, or
// raw bytes), as the servers' codecs do.

#include <exception>
#include <vector>

#include "Brantel/BTLBinaryStream.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "FuzzTarget.h"
#include "PlexaroCore/KernelRoutingMsg.h"
#include "PlexaroCore/LogMsg.h"
#include "PlexaroTesting/FakeIpcChannel.h"

namespace {

class RawBody : public btl::IBTLIpcMsg {
public:
    explicit RawBody(std::uint32_t length) : m_length(length) {}
    std::uint32_t GetMsgId() const override { return 0; }
    void Stream(btl::IBTLOutStream&) const override {}
    void Stream(btl::IBTLInStream& in) override {
        std::vector<unsigned char> body(m_length);
        in.ReadBytes(body.data(), body.size());
    }

private:
    std::uint32_t m_length;
};

class Reader : public btl::IBTLIpcMsgDriverExSink {
public:
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        if (msgId == logmsg::CLogMsg::c_msgId) {
            logmsg::CLogMsg message;
            driver->ReadMsg(&message);
            return;
        }
        if (msgId % 2 == 0) {
            m_routing.PrepareRead(msgId, bodyLength);
            driver->ReadMsg(&m_routing);
            if (!m_routing.Parse()) return;
            for (std::size_t k = 0; k < m_routing.GetRecipIdCount(); ++k) {
                m_routing.PrepareWrite(1, m_routing.GetRecipId(k));
                btl::BTLBinaryMemoryWriter copy;
                btl::BTLBinaryOutStream out(&copy);
                m_routing.Stream(out);
            }
            return;
        }
        RawBody body(bodyLength);
        driver->ReadMsg(&body);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}

private:
    nvlipcrt::CKernelRoutingMsg m_routing;
};

}  // namespace

PLEXARO_FUZZ_TARGET(frame_reader) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    plexaro::testing::FakeChannelOptions options;
    options.maxReadPiece = 1 + input.Byte() % 64;
    plexaro::testing::FakeIpcChannel channel(options);
    Reader reader;
    btl::BTLIpcMsgDriverEx driver(&channel.B(), btl::eWriteImmediate, &reader, 16);
    // The peer's signature comes first unless the input chooses otherwise.
    const bool withSignature = (input.Byte() & 1) == 0;
    if (withSignature) {
        channel.Inject(1, btl::BTLIpcMsgDriverEx::c_szSignature,
                       btl::BTLIpcMsgDriverEx::c_nSignatureLength);
    }
    const std::string_view rest = input.Rest();
    channel.Inject(1, rest.data(), rest.size());
    channel.Pump();
    return 0;
}
