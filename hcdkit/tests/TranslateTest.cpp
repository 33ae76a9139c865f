#include <HcdKit/HcdTranslate.h>

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLException.h>
#include <XmlConfigStore/PrivateProperty.h>

#include <gtest/gtest.h>

namespace {

// An old-style definition that records what it was asked.
class FakeOld : public IHcdOld {
public:
    const char* GetClassName() override { return "OLD"; }
    const char* GetLongName() override { return "Old style"; }
    std::int32_t GetFeatures() override { return 0x0C101BF2; }
    bool IsSupportNvl4CfgIf() override { return supported; }
    std::int32_t GetHandConfigSummary(qz::QZString& config, qz::QZString& summary) override {
        if (malformed) throw btl::BTLBufferUnderrunException();
        summary = "Host=alpha|Port=7001";
        seenConfig = config.data();
        return 1;
    }
    void EndHandConfigPropPage(int ok, CPropertyPage*, qz::QZString& config) override {
        config = "edited";
    }
    void GetHanlderConfigurationPaths(const qz::QZString&,
                                      std::vector<std::string>& paths) const override {
        paths = {"text-form"};
    }
    void GetHandlerConfigurationPaths(const CPrivateProperty&,
                                      std::vector<std::string>& paths) const override {
        paths = {"bag-form"};
    }
    std::int32_t GetPageTypeInfo(PageTypeInfo*& table) override { return 0; }
    void GetPageTypeRecords(int, std::list<std::string>&) override {}
    void DoFieldChooserDialog(CWnd*, bool, qz::QZString, qz::QZString, qz::QZString&, int&, bool,
                              IExtraRecordSetInfo*) override {}
    void Release() override { ++released; }

    bool supported = false;
    bool malformed = false;
    std::string seenConfig;
    int released = 0;
};

TEST(TranslateTest, ConvertSummaryListTable) {
    struct Case {
        const char* text;
        HcdSummaryList expected;
    } cases[] = {
        {"Host=alpha|Port=7001||Note|Mode=a=b",
         {{"Host", "alpha"}, {"Port", "7001"}, {"Mode", "a=b"}}},
        {"Not=Configured", {{"Not", "Configured"}}},
        {"", {}},
        {"|||", {}},
        {"=v|k=", {{"", "v"}, {"k", ""}}},
    };
    for (const Case& c : cases) {
        HcdSummaryList lines{{"stale", "line"}};
        EXPECT_TRUE(CHcdTranslate::ConvertSummaryList(c.text, lines));
        EXPECT_EQ(lines, c.expected) << c.text;
    }
}

TEST(TranslateTest, IdentityFeaturesFromOldDefinitionOnlyWhenLowWordEmpty) {
    struct Case {
        std::int32_t initial;
        std::int32_t expected;
    } cases[] = {{0, 0x0C101BF2}, {0x2, 0x2}, {0x00010000, 0x0C111BF2}};
    for (const Case& c : cases) {
        FakeOld old;
        CHcdTranslate translate(&old);
        translate.AddFeatures(c.initial);
        translate.IdentityInitialiser();
        EXPECT_EQ(translate.GetHandlerType(), c.expected);
        EXPECT_STREQ(translate.GetClassNameA(), "OLD");
        EXPECT_EQ(translate.GetNumFtolPorts(), c.expected & 0x00100000 ? 1u : 0u);
    }
}

TEST(TranslateTest, HandlerPageStoresTextWithChecksumOnlyWhenConfirmed) {
    FakeOld old;
    CHcdTranslate translate(&old);
    CPrivateProperty bag("Handler");
    translate.EndHandConfigPropPage(false, nullptr, bag);
    EXPECT_EQ(bag.GetProperty("BinaryConfig"), nullptr);
    translate.EndHandConfigPropPage(true, nullptr, bag);
    std::string stored;
    bag.GetValueFromProperty_ValuesToString("BinaryConfig", stored, "");
    std::string expected = "edited";
    btl::AppendChecksum(expected);
    EXPECT_EQ(stored, expected);
}

TEST(TranslateTest, MalformedStoredTextGivesNotConfiguredSummary) {
    FakeOld old;
    CHcdTranslate translate(&old);
    CPrivateProperty bag("Handler");
    bag.AddProperty("BinaryConfig");
    bag.SetValueToProperty("BinaryConfig", std::string("abc"));
    HcdSummaryList lines;
    EXPECT_TRUE(translate.GetHandConfigSummary(bag, lines));
    EXPECT_EQ(lines, (HcdSummaryList{{"Host", "alpha"}, {"Port", "7001"}}));
    EXPECT_EQ(old.seenConfig, "abc");
    old.malformed = true;
    EXPECT_TRUE(translate.GetHandConfigSummary(bag, lines));
    EXPECT_EQ(lines, (HcdSummaryList{{"Not", "Configured"}}));
}

TEST(TranslateTest, PathsChooseBagFormOnlyForSupportedDefinitionWithoutText) {
    struct Case {
        bool supported;
        const char* config;
        const char* expected;
    } cases[] = {{true, "", "bag-form"}, {true, "x", "text-form"}, {false, "", "text-form"}};
    for (const Case& c : cases) {
        FakeOld old;
        old.supported = c.supported;
        CHcdTranslate translate(&old);
        CPrivateProperty bag("Handler");
        bag.AddProperty("BinaryConfig");
        bag.SetValueToProperty("BinaryConfig", std::string(c.config));
        std::vector<std::string> paths;
        translate.GetHandlerConfigurationPaths(bag, paths);
        EXPECT_EQ(paths, std::vector<std::string>{c.expected});
    }
}

TEST(TranslateTest, DestructorReleasesOldDefinition) {
    FakeOld old;
    { CHcdTranslate translate(&old); }
    EXPECT_EQ(old.released, 1);
}

}  // namespace
