// The data fault-tolerance pipe as one handler of a pair reads it from the other: control
// states, update tags, feedback, data transactions and image requests. The handler here offers
// a small tag class, so that tag messages are read rather than skipped.

#include <HandlerFrame/FtolCodec.h>

#include <memory>

#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

class SmallTag : public ovrel::ITagData {
public:
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteInt(m_number);
        out.WriteUInt(m_flags);
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadInt(m_number);
        in.ReadUInt(m_flags);
    }

private:
    std::int32_t m_number = 0;
    std::uint32_t m_flags = 0;
};

class TraceSink : public ovrel::IFtolCodecSink {
public:
    void OnWriteReady() override {}
    void OnClosed() override {}
    void CreateUpdateTag(ovrel::TagDataPtr& tag) override { tag = std::make_shared<SmallTag>(); }
    void OnUpdateTag(const std::string&, const std::string&, const ovrel::TagDataPtr&,
                     std::int32_t) override {}
    void OnFeedbackACK(const std::string&, const std::string&, std::int32_t) override {}
    void OnFeedbackThrottle(const std::string&, const std::string&, std::int32_t) override {}
    void OnFeedbackNAK(const std::string&, const std::string&, std::int32_t) override {}
    void OnData(std::int32_t, nvldata::CDataXact& xact, std::uint32_t) override {
        nvldata::GetXactTraceText(xact);
    }
    void OnImageRequest(const std::string&, const std::string&) override {}
    void OnImageClearRequest() override {}
};

}  // namespace

PLEXARO_FUZZ_TARGET(dft_pipe) {
    plexaro::fuzz::QuietLogging();
    plexaro::testing::FakeIpcChannel channel;
    TraceSink sink;
    ovrel::CFtolCodec codec(&channel.A(), &sink);
    plexaro::fuzz::FeedSideA(channel, data, size);
    return 0;
}
