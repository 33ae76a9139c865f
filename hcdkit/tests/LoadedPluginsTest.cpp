// The handler class and trade-capture plug-ins beside this test program.
#include <HcdKit/HcdManager.h>
#include <HcdKit/TCDManager.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPath.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}

class LoadedPluginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logged().clear();
        btl::InitializeLoggingDir("", false, "", true, true);
        btl::SetLoggingProc([](int level, int64_t, const char* text) {
            if (level == btl::LOG_LEVEL_ERROR) Logged().push_back(text);
        });
    }
    void TearDown() override {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
    }
};

TEST_F(LoadedPluginsTest, HandlerClassesAnswerByExactName) {
    CHcdManager* manager = CHcdManager::Instance();
    ASSERT_NE(manager->GetHcdIdentity("TIN"), nullptr);
    EXPECT_EQ(manager->GetHcdIdentity("TIN")->GetHandlerType(), 0x00100061);
    EXPECT_NE(manager->GetHcdConfigChangesAction("TOUT"), nullptr);
    EXPECT_EQ(manager->GetHcdSummary("TOUT"), nullptr);  // a known class without the interface
    EXPECT_EQ(manager->GetHcdWrapper("tin"), nullptr);
    EXPECT_EQ(manager->GetHcdWrapper("TI"), nullptr);
    EXPECT_EQ(manager->GetHcdWrapper("TINX"), nullptr);
    btl::BTLPList<CHcdIdentity, btl::NotPersistent> list;
    list.push_back(new CHcdIdentity(*manager->GetHcdIdentity("TIN")));
    EXPECT_TRUE(manager->GetHandlerClassList(list));
    std::vector<std::string> names;
    for (const CHcdIdentity* identity : list) names.push_back(identity->GetClassNameA());
    EXPECT_EQ(names, (std::vector<std::string>{"TIN", "TOUT"}));
    CHcdManager::DestroyInstance();
    // Loaded afresh on the next use.
    EXPECT_NE(CHcdManager::Instance()->GetHcdIdentity("TOUT"), nullptr);
    CHcdManager::DestroyInstance();
}

TEST_F(LoadedPluginsTest, TradeCaptureClasses) {
    std::string folder;
    btl::BTLPath::GetAbsoluteDirectoryPath("", folder);
    {
        CTCDManager manager;
        manager.Initialize();
        std::list<std::string> names{"kept"};
        manager.GetTradeCaptureClassNames(names);
        manager.GetTradeCaptureClassNames(names);
        names.sort();
        EXPECT_EQ(names, (std::list<std::string>{"TC1", "TC1", "TC2", "TC2", "kept"}));

        std::string text;
        manager.GetLongNameForClass("TC1", text);
        EXPECT_EQ(text, "First TC1");  // the plug-in loaded first keeps the name
        manager.GetLongNameForClass("NOPE", text);
        EXPECT_EQ(text, "ILLEGAL CLASS NAME");
        manager.GetOutputClassName("TC2", text);
        EXPECT_EQ(text, "");
        manager.GetOutputClassName("TC1", text);
        EXPECT_EQ(text, "TOUT");
        EXPECT_STREQ(manager.FindClassFromImpl("libsinkB.so"), "TC2");
        EXPECT_EQ(manager.FindClassFromImpl("LIBSINKB.so"), nullptr);
        std::string config = "old";
        EXPECT_EQ(manager.Configure("TC1", nullptr, config), 1);
        EXPECT_EQ(config, "configured");
        std::vector<std::string> paths;
        manager.GetPaths(nullptr, "x", paths);
        manager.GetPaths("TC1", "/data", paths);
        EXPECT_EQ(paths, std::vector<std::string>{"/data/trades"});

        // An unknown class is an error line and an empty answer, never the end of the process.
        EXPECT_TRUE(Logged().empty());
        manager.GetImplementation("NOPE", text);
        EXPECT_EQ(text, "");
        EXPECT_EQ(manager.GetTradeCaptureType("NOPE"), 0);
        ASSERT_EQ(Logged().size(), 2u);
        EXPECT_NE(Logged()[0].find("trade capture mechanism [NOPE]"), std::string::npos);
    }
    // Destroying the manager released its classes; the modules stay loaded.
    void* module = dlopen((folder + "tcd_a.tcd").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto released = reinterpret_cast<int (*)()>(dlsym(module, "TcdReleaseCount"));
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(released(), 2);
    dlclose(module);
}

}  // namespace
