// The fault-tolerance state machine driven directly, without a partner link: what a primary
// does with the pings and requests its partner sends when they cross its own messages.

#include <Brantel/BTLEventManager.h>

#include <gtest/gtest.h>

#include "Ftol4Controller.h"
#include "Ftol4Msgs.h"
#include "SysMgrMsg.h"

namespace {

class FtolController : public ::testing::Test {
protected:
    static CFtolRegConfig PrimarySettings() {
        CFtolRegConfig settings;
        settings.enabled = true;
        settings.isPrimary = true;
        settings.partner = "127.0.0.1";
        return settings;
    }

    void Ping(bool active) {
        CFtol4PingMsg ping;
        ping.active = active;
        controller.OnPing(ping);
    }
    void Control(uint32_t command) {
        CFtol4ControlMsg control;
        control.command = command;
        controller.OnControl(control);
    }
    // Active, then deactivated at the partner's request, as when the partner was made live.
    void DeactivateAtPartnersRequest() {
        Ping(false);
        ASSERT_EQ(controller.GetState(), CFtol4Controller::eActive);
        Control(CFtol4ControlMsg::eDeactivateRequest);
        ASSERT_EQ(controller.GetState(), CFtol4Controller::eDeactivating);
        controller.OnKernelStopped();
        ASSERT_EQ(controller.GetState(), CFtol4Controller::eStandby);
    }

    btl::BTLEventManager eventManager;
    CSysMgrMsgPool pool{0, 16};
    CSysMgrMsgRouter router{pool};
    CFtol4Controller controller{&eventManager, router, PrimarySettings(), 60};
};

// The partner pings "not active" and repeats its request each second while it waits; those it
// sent before it took this server's completion notice arrive after this server is back in
// standby. They must not make this server live again.
TEST_F(FtolController, StandbyPrimaryIgnoresThePartnersPingsFromBeforeItTookOver) {
    DeactivateAtPartnersRequest();
    Ping(false);
    Control(CFtol4ControlMsg::eDeactivateRequest);
    Ping(false);
    EXPECT_EQ(controller.GetState(), CFtol4Controller::eStandby);

    // Once the partner has been live, its standby again leaves no server live: take over.
    Ping(true);
    EXPECT_EQ(controller.GetState(), CFtol4Controller::eStandby);
    Ping(false);
    EXPECT_EQ(controller.GetState(), CFtol4Controller::eActive);
}

TEST_F(FtolController, PartnerOnANewLinkIsTakenAtItsWord) {
    DeactivateAtPartnersRequest();
    controller.OnDisconnected();
    Ping(false);
    EXPECT_EQ(controller.GetState(), CFtol4Controller::eActive);
}

}  // namespace
