// The factory picks the connector and acceptor class by protocol alone.

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLIpcSocketWin.h"
#include "TransportTestSupport.h"

using btl::BTLIpcAddress;
using btl::BTLIpcFactory;

namespace {

struct FactoryCase {
    BTLIpcAddress::EProtocol protocol;
    bool windowMessages;
    const std::type_info* connector;  // null: none
    const std::type_info* acceptor;
};

TEST(IpcFactoryTest, EachProtocolGetsItsClassesAndTheRestNone) {
    const FactoryCase cases[] = {
        {BTLIpcAddress::eProtocolTcp, false, &typeid(btl::BTLIpcSocketConnector),
         &typeid(btl::BTLIpcSocketAcceptor)},
        {BTLIpcAddress::eProtocolLx, false, &typeid(btl::BTLIpcLxConnector),
         &typeid(btl::BTLIpcLxAcceptor)},
        {BTLIpcAddress::eProtocolShmem, false, &typeid(btl::BTLIpcSharedMemConnector),
         &typeid(btl::BTLIpcSharedMemAcceptor)},
        {BTLIpcAddress::eProtocolTcp, true, &typeid(btl::BTLIpcSocketWinConnector),
         &typeid(btl::BTLIpcSocketWinAcceptor)},
        {BTLIpcAddress::eProtocolLx, true, nullptr, nullptr},
        {BTLIpcAddress::eProtocolShmem, true, nullptr, nullptr},
        {BTLIpcAddress::eProtocolInvalid, false, nullptr, nullptr},
        {BTLIpcAddress::eProtocolInvalid, true, nullptr, nullptr},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.windowMessages);
        std::unique_ptr<btl::IBTLIpcConnector> connector(
            BTLIpcFactory::CreateConnector(c.protocol, c.windowMessages));
        std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
            BTLIpcFactory::CreateAcceptor(c.protocol, c.windowMessages));
        if (c.connector == nullptr) {
            EXPECT_EQ(connector, nullptr);
            EXPECT_EQ(acceptor, nullptr);
            continue;
        }
        ASSERT_NE(connector, nullptr);
        ASSERT_NE(acceptor, nullptr);
        EXPECT_EQ(typeid(*connector), *c.connector);
        EXPECT_EQ(typeid(*acceptor), *c.acceptor);
    }
    btl::BTLEventManager em;
    transporttest::DispatchQueuedMessages(em);
}

TEST(IpcFactoryTest, AnAddressChoosesByItsProtocol) {
    std::unique_ptr<btl::IBTLIpcConnector> lx(
        BTLIpcFactory::CreateConnector(BTLIpcAddress("lx:localhost:kdep5"), false));
    EXPECT_NE(dynamic_cast<btl::BTLIpcLxConnector*>(lx.get()), nullptr);
    std::unique_ptr<btl::IBTLIpcAcceptor> tcp(
        BTLIpcFactory::CreateAcceptor(BTLIpcAddress("TCP:localhost:9400"), false));
    EXPECT_NE(dynamic_cast<btl::BTLIpcSocketAcceptor*>(tcp.get()), nullptr);
    EXPECT_EQ(BTLIpcFactory::CreateAcceptor(BTLIpcAddress("nonsense"), false), nullptr);
    EXPECT_EQ(BTLIpcFactory::CreateConnector(BTLIpcAddress(), false), nullptr);
}

}  // namespace
