// The secondary's side of the partner link against a scripted peer: a wrong protocol version
// or an unknown message drops that link with an error line and the System Manager runs on,
// taking the next connection.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/LoopbackTcp.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Ftol4Msgs.h"
#include "SysMgrHarness.h"

namespace {

using namespace sysmgrtest;

class CRawMsg : public btl::IBTLIpcMsg {
public:
    CRawMsg(uint32_t id, uint32_t value) : m_id(id), m_value(value) {}
    uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override { out.WriteUInt(m_value); }
    void Stream(btl::IBTLInStream& in) override { in.ReadUInt(m_value); }

private:
    uint32_t m_id;
    uint32_t m_value;
};

// Connects to the partner port, sends `message` after a good version message (or in its
// place), and reports whether the System Manager then drops the link.
class ScriptedPeer : public btl::IBTLIpcConnectorSink,
                     public btl::IBTLIpcMsgDriverExSink,
                     public btl::IBTLEventManagerSink {
public:
    bool Run(const std::string& address, const CRawMsg& message) {
        m_message = &message;
        const btl::BTLIpcAddress target(address);
        std::unique_ptr<btl::IBTLIpcConnector> connector(
            btl::BTLIpcFactory::CreateConnector(target, false));
        m_em.RegisterObject(connector.get(), connector.get());
        if (!connector->Connect(target, this)) return false;
        btl::BTLWaitableTimer limit;
        limit.Set(-300000000, 0, false);  // 30 s
        m_em.RegisterObject(&limit, this);
        m_em.Run();
        m_em.UnregisterObject(&limit);
        if (m_io) m_em.UnregisterObject(m_io.get());
        m_driver.reset();
        return m_closed;
    }

    void OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* io) override {
        m_io.reset(io);
        m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 1);
        m_em.RegisterObject(io, io);
        m_driver->WriteMsg(*m_message);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { m_em.Stop(); }
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t, uint32_t) override {}
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        m_closed = true;
        m_em.Stop();
    }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        m_em.Stop();
        return true;
    }

private:
    btl::BTLEventManager m_em;
    const CRawMsg* m_message = nullptr;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    bool m_closed = false;
};

TEST(SysMgrPartnerLink, BadVersionOrUnknownMessageDropsTheLinkNotTheProcess) {
    const std::string port = std::to_string(plexaro::testing::FreeTcpPort("127.0.0.6"));
    SysMgrInstallation secondary;
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                true);
        key.WriteDWORD(1, "FaultTolerant");
        key.WriteDWORD(0, "FaultTolerantPrimary");
        key.WriteString("127.0.0.1", "FaultTolerantPartner");
        key.WriteString("127.0.0.6", "FaultTolerantNetwork");
        key.WriteString(port, "FaultTolerantPort");
        key.WriteDWORD(600, "FaultTolerantTimeoutSeconds");
    }
    auto run = secondary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] {
        return std::filesystem::exists(secondary.Root().RunDir() / "NuvolarSysMgrLocalCtrlEp");
    }));

    struct Case {
        uint32_t id;
        uint32_t value;
        const char* line;
    } const cases[] = {
        {CFtol4VersionMsg::c_id, 2,
         "Fault tolerant partner is not the same version as this server. Please check "
         "installation."},
        {9, 0, "Unexpected Fault Tolerance message id 9. Please contact technical support."},
    };
    const std::string address = "tcp:127.0.0.6:" + port;
    for (const Case& c : cases) {
        bool dropped = false;
        // The listener may take a moment to open.
        WaitFor([&] {
            ScriptedPeer peer;
            dropped = peer.Run(address, CRawMsg(c.id, c.value));
            return dropped;
        });
        EXPECT_TRUE(dropped) << c.line;
        EXPECT_TRUE(WaitFor([&] { return secondary.CountInLog(c.line) == 1; })) << secondary.Log();
        EXPECT_FALSE(run->Wait(std::chrono::milliseconds(0)).has_value());
    }
    run->Signal(SIGINT);
    EXPECT_EQ(run->Wait(), 0);
}

}  // namespace
