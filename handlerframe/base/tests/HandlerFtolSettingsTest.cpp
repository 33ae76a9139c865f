// The handler's slice of the fault-tolerance pipe ports and the address of each pipe.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <optional>

#include "HandlerFtolSettings.h"

namespace {

using nvlhand::impl::CHandlerFtolSettings;

TEST(HandlerFtolSettings, SliceAndPipeAddresses) {
    plexaro::testing::TempInstallation installation;
    {
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                  true);
        shell.WriteString("partnerhost", nvlconst::GetShellRegValueFaultTolerantPartner());
        shell.WriteString("myhost", nvlconst::GetShellRegValueFaultTolerantNetwork());
    }
    struct Case {
        std::optional<std::int32_t> base;
        std::optional<std::int32_t> count;
        bool primary;
        std::int32_t index;
        const char* expected;  // null: no pipe
    };
    const Case cases[] = {
        {28, 2, true, 0, "tcp:partnerhost:9448"},
        {28, 2, true, 1, "tcp:partnerhost:9449"},
        {28, 2, true, 2, nullptr},
        {10, 2, true, 1, "tcp:partnerhost:9431"},
        {10, 2, false, 1, "tcp:myhost:9431"},
        {std::nullopt, 3, true, 0, "tcp:partnerhost:9420"},
        {5, std::nullopt, true, 0, nullptr},
        {5, 0, true, 0, nullptr},
        {5, 2, true, -1, "tcp:partnerhost:9424"},
    };
    for (const Case& c : cases) {
        {
            btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                      true);
            shell.WriteDWORD(c.primary ? 1 : 0, nvlconst::GetShellRegValuePrimary());
        }
        nvlcfg::CConfig config;
        nvlcfg::CHandler& handler = config.Handlers().Add("H");
        if (c.base)
            handler.Properties().SetPropertyLong(nvlcfg::CHandler::FtolBasePort, *c.base, false);
        if (c.count) {
            handler.Properties().SetPropertyLong(nvlcfg::CHandler::FtolAllocatedPorts, *c.count,
                                                 false);
        }
        CHandlerFtolSettings settings;
        EXPECT_EQ(9420, settings.GetFirstPipePort());
        EXPECT_EQ(9449, settings.GetLastPipePort());
        settings.ApplyPipePorts(handler);
        btl::BTLIpcAddress address;
        const bool found = settings.GetPipeAddress(address, c.index);
        if (c.expected == nullptr) {
            EXPECT_FALSE(found) << c.index;
        } else {
            ASSERT_TRUE(found) << c.expected;
            EXPECT_EQ(c.expected, address.GetProtocolShortString() + ":" + address.GetHost() + ":" +
                                      address.GetPort());
        }
    }
}

}  // namespace
