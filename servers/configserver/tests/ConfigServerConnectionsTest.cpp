// The Configuration Tools' server in this process, with a recording editable queue and scripted
// Tools on real sockets: the refusals of a backup server, the right that a timed change needs,
// the bound on waiting challenges, and the lock release that a closed link posts.

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "ConfigServerConnections.h"
#include "ConsumerPeer.h"
#include "EditorPeer.h"
#include "ServerState.h"
#include "WorkItems.h"

namespace {

namespace perm = nvl::permissions;
using cfgsrvtest::EditorAnswer;
using cfgsrvtest::EditorPeer;

// Keeps what the connections post to the editable configuration.
class Recorder : public IWorkItemPoster {
public:
    void PostWorkItem(std::unique_ptr<IWorkItem> item) override {
        std::lock_guard<std::mutex> lock(lock_);
        items_.push_back(std::move(item));
    }
    // The first item of type T, waiting a while for it; null when none came.
    template <class T>
    const T* WaitFor() {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> lock(lock_);
                for (const auto& item : items_)
                    if (item->GetType() == T::c_type) return static_cast<const T*>(item.get());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<IWorkItem>> items_;
};

class ConfigServerConnectionsTest : public ::testing::Test {
protected:
    ConfigServerConnectionsTest()
        : address_("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort())) {
        perm::DestroyUserConfig();
        nvlconst::DestroyInstance();
        perm::SetUserPassword("bob", "c2FsdA==", "pw-bob");
        perm::edit::CUserConfig::Instance()->GetUser("bob")->AddRole(
            perm::GetRoleForAbility(perm::eAbilitySubmitConfiguration), nullptr);
        CServerState::Instance().SetEditableConfiguration(&editable_);
        server_.StartListening(address_, 0);
    }
    ~ConfigServerConnectionsTest() override {
        server_.RequestStop();
        server_.Stop(10000);
        CServerState::Instance().SetEditableConfiguration(nullptr);
        CServerState::Instance().SetActive(true);
        perm::DestroyUserConfig();
        nvlconst::DestroyInstance();
    }

    plexaro::testing::TempInstallation install_;
    std::string address_;
    Recorder editable_;
    CConfigServerConnections server_;
};

const EditorAnswer* Ask(EditorPeer& tool,
                        const std::function<int32_t(nvlcfg::CConfigEditorCodec&)>& request) {
    return tool.WaitFor(tool.Send(request));
}

TEST_F(ConfigServerConnectionsTest, ABackupServerNamesItsPartnerAndStillServesTheSettings) {
    CServerState::Instance().SetActive(false);
    EditorPeer tool(address_);
    // Before the logon test: the tool is sent on to the partner.
    const EditorAnswer* refused = Ask(tool, [](auto& c) { return c.ApplyConfiguration(0); });
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->code, 16);
    EXPECT_EQ(refused->text, "NOT_SET");
    // The fault-tolerance settings skip that test and meet the logon test instead.
    const EditorAnswer* settings = Ask(tool, [](auto& c) { return c.RequestFtolSettings(); });
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->code, 5);
    EXPECT_EQ(settings->text,
              "Calling method CConfigServerConnection::OnRequestFtolSettings before user is "
              "logged on.");
}

TEST_F(ConfigServerConnectionsTest, ATimedChangeNeedsTheUpdateRightAndAClosedLinkFreesTheLock) {
    {
        EditorPeer tool(address_);
        ASSERT_TRUE(tool.Logon("bob"));
        nvlcfg::CConfigXact change;
        const EditorAnswer* timed = Ask(tool, [&](auto& c) {
            return c.SubmitConfigChanges("1", change, false, 1000, "timed");
        });
        ASSERT_NE(timed, nullptr);
        EXPECT_EQ(timed->code, 0);
        EXPECT_EQ(timed->text, "User [bob] not permissioned for [Update Configuration].");
        tool.Send([&](auto& c) {
            return c.SubmitConfigChanges("v1", change, true, std::numeric_limits<int64_t>::max(),
                                         "untimed");
        });
        const auto* submitted = editable_.WaitFor<CWorkItemChangeConfig>();
        ASSERT_NE(submitted, nullptr);
        EXPECT_EQ(submitted->version, "v1");
        EXPECT_EQ(submitted->user, "bob");
        EXPECT_EQ(submitted->comment, "untimed");
        EXPECT_EQ(submitted->flag, 1);
        EXPECT_NE(submitted->reply.codec, nullptr);
    }
    const auto* release = editable_.WaitFor<CWorkItemReleaseLock>();
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->user, "bob");
    EXPECT_EQ(release->reply.codec, nullptr);
    EXPECT_EQ(release->takeLock, 0);
}

TEST_F(ConfigServerConnectionsTest, OnlyTheNewestChallengesStayAnswerable) {
    EditorPeer tool(address_);
    std::vector<const EditorAnswer*> challenges;
    std::vector<int32_t> ids;
    for (size_t i = 0; i < CConfigServerConnection::c_maxPendingChallenges + 1; ++i) {
        ids.push_back(tool.Send([](auto& c) { return c.Logon("bob"); }));
        challenges.push_back(tool.WaitFor(ids.back()));
        ASSERT_NE(challenges.back(), nullptr);
    }
    const auto respond = [&](size_t index) {
        std::string response;
        perm::RespondToChallengeForUser("bob", challenges[index]->text, response);
        return Ask(tool,
                   [&](auto& c) { return c.SendChallengeResponse(ids[index], "bob", response); });
    };
    // The oldest gave way; the newest logs on.
    EXPECT_EQ(respond(0)->kind, EditorAnswer::Failure);
    EXPECT_EQ(respond(challenges.size() - 1)->kind, EditorAnswer::LogonSuccess);
}

}  // namespace
