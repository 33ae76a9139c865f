// One TC2I frame as a contributor sends it: the first input byte picks the revision's parser
// (even: current value syntax, odd: the old "TC2I00000000Rev1.00a" one); the rest is the frame
// from its type byte on. The frame layer's envelope (STX, the length, the final ETX) is added
// here, as the parser takes it checked. Every name and value handed out is copied, so that a
// read past the frame shows.

#include <PlexaroTcpInEngine/TcpiProtocol.h>

#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

class CopyingSink : public tcpi::IProtocolSink_v1 {
public:
    void SendData(const unsigned char* frame, uint32_t length) override { Copy(frame, length); }
    void OnBadMessage(const char* reason, const unsigned char* frame, uint32_t length) override {
        m_last = reason;
        Copy(frame, length);
    }
    void OnBadSendCommand(const char* reason) override { m_last = reason; }
    void OnProtocolAck() override {}
    void OnProtocolNak() override {}
    void OnHeartbeat() override {}
    void OnCommandAck(uint32_t, unsigned char) override {}
    void OnCommandNak(uint32_t, unsigned char, const char* reason, uint32_t length) override {
        Copy(reason, length);
    }
    void OnProtocolNegotiate(const char* name, uint32_t length) override { Copy(name, length); }
    void OnConnect(uint32_t, bool, uint32_t, uint32_t) override {}
    void OnDisconnect(uint32_t, bool) override {}
    void OnLogon(uint32_t, bool, const char* user, uint32_t length) override { Copy(user, length); }
    void OnPing(uint32_t, bool) override {}
    void OnSynchronizeStart(uint32_t, bool) override {}
    void OnSynchronizeRecordSet(const char* name, uint32_t length) override { Copy(name, length); }
    void OnSynchronizeRecord(const char* name, uint32_t length) override { Copy(name, length); }
    void OnSynchronizeEnd(bool) override {}
    void OnFieldUpdateStart(uint32_t, bool) override {}
    void OnFieldUpdateRecordSet(const char* name, uint32_t length) override { Copy(name, length); }
    void OnFieldUpdateRecord(const char* name, uint32_t length) override { Copy(name, length); }
    void OnFieldUpdateField(const char* name, uint32_t length) override { Copy(name, length); }
    void OnFieldUpdateValue(const char* value, uint32_t length) override { Copy(value, length); }
    void OnFieldUpdateEnd(bool) override {}
    void OnRecordUpdateStart(uint32_t, bool) override {}
    void OnRecordUpdateRecordSet(const char* name, uint32_t length) override {
        Copy(name, length);
    }
    void OnRecordUpdateRecord(const char* name, uint32_t length, char) override {
        Copy(name, length);
    }
    void OnRecordUpdateEnd(bool) override {}

private:
    void Copy(const void* bytes, uint32_t length) {
        m_last.assign(static_cast<const char*>(bytes), length);
    }
    std::string m_last;
};

}  // namespace

PLEXARO_FUZZ_TARGET(tc2i_frame) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const bool oldRevision = input.Byte() % 2 == 1;
    const std::string_view rest = input.Rest();
    std::vector<unsigned char> frame;
    frame.reserve(rest.size() + 6);
    const uint32_t length = static_cast<uint32_t>(rest.size() + 6);
    frame.push_back(tcpi::kStx);
    frame.resize(5);
    tcpi::CProtocol_v1::WriteUint32(frame.data() + 1, length);
    frame.insert(frame.end(), rest.begin(), rest.end());
    frame.push_back(tcpi::kEtx);
    CopyingSink sink;
    if (oldRevision) {
        tcpi::CProtocol_TC2I00000000Rev1_00a protocol(&sink);
        protocol.DecodeMessage(frame.data(), length);
    } else {
        tcpi::CProtocol_v1 protocol(&sink);
        protocol.DecodeMessage(frame.data(), length);
    }
    return 0;
}
