// The Kernel's copy of the configuration: the first image notifies the observers once, later
// configurations ask the supervision tasks to reload, a new image after a reconnection is laid
// onto the copy (changed properties take effect, nothing is lost), and failing operations stop
// only their own transaction.

#include <PlexaroCore/ConfigItems.h>

#include <gtest/gtest.h>

#include "../src/ConfigManager.h"
#include "FakeConfigProvider.h"

namespace {

using kerneltest::BuildImage;
using kerneltest::HandlerEntry;

struct Recorder : IConfigLoadedObserver {
    void OnConfigLoaded(CConfigManager&, uint64_t count) override { counts.push_back(count); }
    std::vector<uint64_t> counts;
};

std::string ClassOf(CConfigManager& manager, const std::string& name) {
    std::string result;
    manager.Read([&](const nvlcfg::CConfig& config) {
        const nvlcfg::CHandler* handler = config.Handlers().FindByName(name);
        if (handler != nullptr) result = handler->Properties().GetString(nvlcfg::CHandler::Class);
    });
    return result;
}

TEST(ConfigManager, FirstImageNotifiesLaterOnesReloadAndLayOntoTheCopy) {
    int reloads = 0;
    CConfigManager manager([&] { ++reloads; });
    Recorder first, second;
    manager.AddObserver(&first);
    manager.AddObserver(&second);

    nvlcfg::CConfigXact image;
    BuildImage({{"H0", 0, "NULLI"}, {"H1", 1, "NULLI"}, {"H2", 2, "NULLI"}}, image);
    manager.ApplyXact(image);
    EXPECT_EQ(first.counts, std::vector<uint64_t>{3});
    EXPECT_EQ(second.counts, std::vector<uint64_t>{3});
    EXPECT_EQ(reloads, 0);

    // A new image after a reconnection: H1 changed class, H3 is new, H2 is gone on the server.
    nvlcfg::CConfigXact again;
    BuildImage({{"H0", 0, "NULLI"}, {"H1", 1, "ECHO"}, {"H3", 3, "NULLI"}}, again);
    again.Remove(nvlcfg::Handler, "H2");
    manager.ApplyXact(again);
    EXPECT_EQ(first.counts.size(), 1u);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(ClassOf(manager, "H1"), "ECHO");
    EXPECT_EQ(ClassOf(manager, "H2"), "NULLI");
    EXPECT_EQ(ClassOf(manager, "H3"), "NULLI");
}

TEST(ConfigManager, AFailingOperationStopsOnlyItsTransaction) {
    struct Case {
        const char* what;
        std::function<void(nvlcfg::CConfigXact&)> build;
    };
    const Case cases[] = {
        {"edit of a handler the copy lacks",
         [](nvlcfg::CConfigXact& x) {
             x.BeginEdit(nvlcfg::Handler, "Nobody");
             x.EditProperty(nvlcfg::CHandler::Class, "X");
             x.EndEdit(nvlcfg::Handler);
         }},
        {"property beyond the set",
         [](nvlcfg::CConfigXact& x) {
             x.BeginEdit(nvlcfg::Handler, "H0");
             x.EditProperty(200u, 5);
             x.EndEdit(nvlcfg::Handler);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int reloads = 0;
        CConfigManager manager([&] { ++reloads; });
        Recorder observer;
        manager.AddObserver(&observer);
        nvlcfg::CConfigXact image;
        BuildImage({{"H0", 0, "NULLI"}}, image);
        c.build(image);
        image.BeginAdd(nvlcfg::Handler, "Late");
        image.EndEdit(nvlcfg::Handler);
        manager.ApplyXact(image);
        // Observers still hear of the partly applied first configuration.
        EXPECT_EQ(observer.counts, std::vector<uint64_t>{1});
        EXPECT_EQ(ClassOf(manager, "H0"), "NULLI");
        bool late = true;
        manager.Read([&](const nvlcfg::CConfig& config) {
            late = config.Handlers().FindByName("Late") != nullptr;
        });
        EXPECT_FALSE(late) << "the replay goes on after the failing operation";
    }
}

TEST(ConfigManager, AnEmptyFirstConfigurationNotifiesZero) {
    CConfigManager manager;
    Recorder observer;
    manager.AddObserver(&observer);
    nvlcfg::CConfigXact empty;
    manager.ApplyXact(empty);
    EXPECT_EQ(observer.counts, std::vector<uint64_t>{0});
}

}  // namespace
