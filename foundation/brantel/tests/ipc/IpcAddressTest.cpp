#include <gtest/gtest.h>

#include "Brantel/BTLIpcAddress.h"

using btl::BTLIpcAddress;

namespace {

struct ParseCase {
    const char* text;
    bool allowEmptyHost;
    bool ok;
    BTLIpcAddress::EProtocol protocol;
    const char* host;
    const char* port;
};

const ParseCase kCases[] = {
    {"tcp:localhost:9400", false, true, BTLIpcAddress::eProtocolTcp, "localhost", "9400"},
    {"TCP:Localhost:9400", false, true, BTLIpcAddress::eProtocolTcp, "Localhost", "9400"},
    {"ShMem:host:Seg1", false, true, BTLIpcAddress::eProtocolShmem, "host", "Seg1"},
    {"lx:localhost:kdep5", false, true, BTLIpcAddress::eProtocolLx, "localhost", "kdep5"},
    {"tcp::9400", false, false},
    {"tcp::9400", true, true, BTLIpcAddress::eProtocolTcp, "", "9400"},
    {"shmem::x", true, false},
    {"lx::x", true, false},
    {"shmem::x", false, false},
    {"tcp:host", false, false},
    {"tcp:host:", true, false},
    {"tcp:host:9400:", false, false},
    {"tcp:a:b:c", false, false},
    {" tcp:host:1", false, false},
    {"udp:host:1", false, false},
    {"", true, false},
    {"tcpx:host:1", false, false},
    {"tc:host:1", false, false},
    {"tcp: host :1 ", false, true, BTLIpcAddress::eProtocolTcp, " host ", "1 "},
};

TEST(IpcAddressTest, ParsesTableOfTexts) {
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.text);
        BTLIpcAddress target;
        ASSERT_EQ(BTLIpcAddress::ParseProtocolAddress(c.text, target, c.allowEmptyHost), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(target.IsInvalid());
            continue;
        }
        EXPECT_EQ(target.GetProtocol(), c.protocol);
        EXPECT_EQ(target.GetHost(), c.host);
        EXPECT_EQ(target.GetPort(), c.port);
    }
}

TEST(IpcAddressTest, EmbeddedNulInProtocolFails) {
    BTLIpcAddress target;
    EXPECT_FALSE(BTLIpcAddress::ParseProtocolAddress(std::string("tcp\0x:h:1", 9), target, true));
}

TEST(IpcAddressTest, FailedParseLeavesTargetUnchanged) {
    BTLIpcAddress target(BTLIpcAddress::eProtocolLx, "localhost", "kdep1");
    EXPECT_FALSE(BTLIpcAddress::ParseProtocolAddress("tcp:host:", target, true));
    EXPECT_EQ(target.GetProtocol(), BTLIpcAddress::eProtocolLx);
    EXPECT_EQ(target.GetHost(), "localhost");
    EXPECT_EQ(target.GetPort(), "kdep1");
}

TEST(IpcAddressTest, TextConstructorDisallowsEmptyHost) {
    EXPECT_TRUE(BTLIpcAddress("tcp::9400").IsInvalid());
    const BTLIpcAddress address("tcp:localhost:9400");
    EXPECT_FALSE(address.IsInvalid());
    EXPECT_EQ(address.ToString(), "Sockets-localhost:9400");
}

TEST(IpcAddressTest, ProtocolTextsAndToString) {
    struct {
        BTLIpcAddress::EProtocol protocol;
        const char* shortText;
        const char* longText;
    } const texts[] = {
        {BTLIpcAddress::eProtocolTcp, "tcp", "Sockets"},
        {BTLIpcAddress::eProtocolShmem, "shmem", "Shared memory"},
        {BTLIpcAddress::eProtocolLx, "lx", "Lx"},
        {BTLIpcAddress::eProtocolInvalid, "", "Unknown!"},
    };
    for (const auto& t : texts) {
        const BTLIpcAddress address(t.protocol, "h", "p");
        EXPECT_EQ(address.GetProtocolShortString(), t.shortText);
        EXPECT_EQ(address.GetProtocolAsString(), t.longText);
        EXPECT_EQ(address.IsInvalid(), t.protocol == BTLIpcAddress::eProtocolInvalid);
    }
    EXPECT_EQ(BTLIpcAddress(BTLIpcAddress::eProtocolLx, "localhost", "kdep5").ToString(),
              "Lx-localhost:kdep5");
    EXPECT_EQ(BTLIpcAddress().ToString(), "Unknown!-:");
}

TEST(IpcAddressTest, CopiesAllThreeParts) {
    const BTLIpcAddress original(BTLIpcAddress::eProtocolShmem, "host", "seg");
    BTLIpcAddress copy;
    copy = original;
    const BTLIpcAddress constructed(original);
    for (const BTLIpcAddress* a : {static_cast<const BTLIpcAddress*>(&copy), &constructed}) {
        EXPECT_EQ(a->GetProtocol(), BTLIpcAddress::eProtocolShmem);
        EXPECT_EQ(a->GetHost(), "host");
        EXPECT_EQ(a->GetPort(), "seg");
    }
}

}  // namespace
