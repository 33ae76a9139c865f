// The fault-tolerance link between the System Managers of a pair as either end reads it: the
// partner's version, ping, control and identity messages, and any other message ID, which
// drops the link.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>

#include "Ftol4Ipc.h"
#include "FuzzTarget.h"
#include "LinkFeed.h"

namespace {

// The link owns (and deletes) the connection it is handed; the channel's endpoint belongs to
// the channel, so the link gets this stand-in, which passes everything on.
class BorrowedIo : public btl::IBTLIpcIO {
public:
    explicit BorrowedIo(btl::IBTLIpcIO& io) : m_io(io) {}
    btl::HANDLE GetHandle() const override { return m_io.GetHandle(); }
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override {
        return m_io.OnObjectSignalled(object);
    }
    void SetSink(btl::IBTLIpcIOSink* sink) override { m_io.SetSink(sink); }
    IpcIOResult Read(unsigned char* buffer, uint64_t size, uint64_t& count) override {
        return m_io.Read(buffer, size, count);
    }
    IpcIOResult Write(const unsigned char* data, uint64_t size, uint64_t& count) override {
        return m_io.Write(data, size, count);
    }
    void Close() override { m_io.Close(); }
    bool IsOpen() override { return m_io.IsOpen(); }
    bool ReadRemoteName(std::string& name) override { return m_io.ReadRemoteName(name); }

private:
    btl::IBTLIpcIO& m_io;
};

class NullSink : public IFtol4IpcSink {
public:
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnPing(const CFtol4PingMsg&) override {}
    void OnIdentity(const CFtol4IdentityMsg& message) override { m_name = message.name; }
    void OnControl(const CFtol4ControlMsg&) override {}

private:
    std::string m_name;
};

}  // namespace

PLEXARO_FUZZ_TARGET(partner_link) {
    plexaro::fuzz::QuietLogging();
    plexaro::testing::FakeIpcChannel channel;
    // Dropped connections are deleted through the event manager's deferred deletions, which
    // it carries out when it goes.
    btl::BTLEventManager eventManager;
    NullSink sink;
    SFtol4LinkSettings settings;
    settings.partner = "127.0.0.1";
    settings.port = "1";
    CFtol4Ipc link(&eventManager, &sink, settings);
    link.OnIpcConnectSuccess(
        btl::BTLIpcAddress(btl::BTLIpcAddress::eProtocolTcp, settings.partner, settings.port),
        new BorrowedIo(channel.A()));
    plexaro::fuzz::FeedSideA(channel, data, size);
    return 0;
}
