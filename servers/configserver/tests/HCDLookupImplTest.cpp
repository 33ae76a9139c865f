// The handler class lookup over the test plug-ins beside the programs, and the page type
// search with its older names.

#include <HcdKit/HcdManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <gtest/gtest.h>

#include "HCDLookupImpl.h"

namespace {

using H = nvlcfg::CHandler;

class HCDLookupImplTest : public ::testing::Test {
protected:
    ~HCDLookupImplTest() override { CHcdManager::DestroyInstance(); }

    H& AddHandler(const std::string& name, const char* className, int32_t type) {
        H& handler = config_.Handlers().Add(name);
        if (className != nullptr) handler.Properties().SetString(H::Class, className, false);
        if (type >= 0) handler.Properties().SetInt(H::rt_Type, type, false);
        return handler;
    }

    CHCDLookupImpl lookup_;
    nvlcfg::CConfig config_;
};

TEST(FindPageTypeTest, FindsExactNamesAndTheOlderQuasselNames) {
    PageTypeInfo table[] = {
        {"Marovin Quassel 64x14", 64, 14}, {"Other", 80, 25}, {"Quassel Plain", 80, 25}};
    struct Case {
        const char* name;
        int32_t expected;
    };
    const Case cases[] = {
        {"Other", 1},
        {"other", -1},                  // case counts
        {"Quassel 64x14", 0},           // older name resolves
        {"Quassel Plain", 2},           // exact match first
        {"Marovin Quassel Plain", -1},  // never rewritten again
        {"Quassel Quassel 64x14", -1},  // only the first one is rewritten
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPageType(table, 3, c.name), c.expected) << c.name;
    EXPECT_EQ(FindPageType(nullptr, 0, "Other"), -1);
}

TEST_F(HCDLookupImplTest, AnswersFromTheLoadedClassDefinitions) {
    EXPECT_TRUE(lookup_.IsClassSupported("TESTO"));
    EXPECT_FALSE(lookup_.IsClassSupported("testo"));
    EXPECT_FALSE(lookup_.IsClassSupported("NOSUCH"));

    EXPECT_EQ(lookup_.GetPageTypeId("TESTO", "Large 1 - 80x25 Page"), 2);
    EXPECT_EQ(lookup_.GetPageTypeId("TESTO", "Huge"), -1);
    EXPECT_EQ(lookup_.GetPageTypeId("NOSUCH", "Large 1 - 80x25 Page"), -1);
    EXPECT_EQ(lookup_.GetPageTypeName("TESTO", 1), "Small 2 - 64x14 Page");
    EXPECT_EQ(lookup_.GetPageTypeName("TESTO", 4), "");
    EXPECT_EQ(lookup_.GetPageTypeName("TESTO", -1), "");
    EXPECT_EQ(lookup_.GetPageTypeName("NOSUCH", 0), "");
}

TEST_F(HCDLookupImplTest, AnOutputHandlerByItsTypeOrElseByItsClass) {
    struct Case {
        const char* className;
        int32_t type;  // -1: no type property
        bool output;
    };
    const Case cases[] = {
        {"TESTO", -1, true}, {"TESTI", -1, false},  {"TESTO", 1, false},
        {"TESTI", 2, true},  {"NOSUCH", -1, false}, {nullptr, -1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        H& handler = AddHandler("H" + std::to_string(n++), c.className, c.type);
        EXPECT_EQ(lookup_.IsOutputHandler(handler), c.output)
            << (c.className ? c.className : "(none)") << " " << c.type;
    }
}

}  // namespace
