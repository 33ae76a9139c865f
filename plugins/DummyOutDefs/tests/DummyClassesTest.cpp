// The null and test handler classes as the kit's loader finds them in the built
// DummyOutDefs.hcd beside this program.
#include <HcdKit/HcdClassicBases.h>
#include <HcdKit/HcdManager.h>

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLLogging.h>
#include <XmlConfigStore/PrivateProperty.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DummyClassesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        btl::InitializeLoggingDir("", false, "", true, true);
        manager_ = CHcdManager::Instance();
    }
    static void TearDownTestSuite() {
        CHcdManager::DestroyInstance();
        btl::ShutdownLogging();
    }
    static CHcdManager* manager_;
};

CHcdManager* DummyClassesTest::manager_ = nullptr;

const char* const kClasses[] = {"TESTO", "TESTI", "NULLO", "NULLI"};

TEST_F(DummyClassesTest, FourClassesInRegistrationOrder) {
    struct Expected {
        const char* name;
        const char* longName;
        std::int32_t features;
        std::int32_t extended;
        std::size_t ftolPorts;
    } expected[] = {
        {"TESTO", "TEST Output", 0x04A02862, 0x1, 0},
        {"TESTI", "TEST Input", 0x20546071, 0x1, 1},
        {"NULLO", "Null Output", 0x04A00862, 0, 0},
        {"NULLI", "Null Input", 0x20444071, 0, 0},
    };
    btl::BTLPList<CHcdIdentity, btl::NotPersistent> classes;
    manager_->GetHandlerClassList(classes);
    ASSERT_EQ(classes.size(), 4u);
    auto it = classes.begin();
    for (const Expected& e : expected) {
        const CHcdIdentity* identity = *it++;
        EXPECT_STREQ(identity->GetClassNameA(), e.name);
        EXPECT_STREQ(identity->GetLongName(), e.longName);
        EXPECT_EQ(identity->GetHandlerType(), e.features) << e.name;
        EXPECT_EQ(identity->GetExtendedFeatures(), e.extended) << e.name;
        EXPECT_EQ(identity->GetNumFtolPorts(), e.ftolPorts) << e.name;
        // The loaded class answers as its copy does.
        EXPECT_EQ(manager_->GetHcdIdentity(e.name)->GetNumFtolPorts(), e.ftolPorts);
    }
}

TEST_F(DummyClassesTest, EveryChangeIsTakenWhileRunning) {
    constexpr auto kTaken = IHcdConfigChangesAction::ApplyDynamically;
    constexpr auto kRestart = IHcdConfigChangesAction::RestartRequired;
    for (const char* name : kClasses) {
        const IHcdConfigChangesAction* changes = manager_->GetHcdConfigChangesAction(name);
        ASSERT_NE(changes, nullptr) << name;
        for (bool add : {true, false}) {
            EXPECT_EQ(changes->CheckHandlerPropertyChange("old", "new"), kTaken);
            EXPECT_EQ(changes->CheckRecordSetPropertyChange("a", "b", 2, add, !add), kTaken);
            EXPECT_EQ(changes->CheckRecordChange("RS", "REC", add), kTaken);
            EXPECT_EQ(changes->CheckRecordSetChange("RS", "cfg", -1, add, add, add), kTaken);
            EXPECT_EQ(changes->CheckFieldChange("RS", "BID", add), kTaken);
            EXPECT_EQ(changes->CheckSourceChange("RS", "SRC", add), kTaken);
        }
        // The later checks keep the kit's answers.
        EXPECT_EQ(changes->CheckHandlerComponentFailoverChange("a", "b"), kRestart);
        EXPECT_EQ(changes->CheckHandlerFullTickChange("a", "b"), kRestart);
        EXPECT_EQ(changes->CheckFieldLengthChange("RS", "BID", 4, 400), kTaken);
        EXPECT_TRUE(changes->SupportsUnlimitedDynRecs());
    }
}

TEST_F(DummyClassesTest, PageTypesNoSummariesEveryFieldValid) {
    for (const char* name : kClasses) {
        CHcdWrapper* wrapper = manager_->GetHcdWrapper(name);
        ASSERT_NE(wrapper, nullptr) << name;
        PageTypeInfo* table = nullptr;
        ASSERT_EQ(wrapper->GetGeneric()->GetPageTypeInfo(table), 4);
        const char* names[] = {"Small 1 - 64x14 Page", "Small 2 - 64x14 Page",
                               "Large 1 - 80x25 Page", "Large 2 - 80x25 Page"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_STREQ(table[i].name, names[i]);
            EXPECT_EQ(table[i].rows, i < 2 ? 64 : 80);  // width first
            EXPECT_EQ(table[i].columns, i < 2 ? 14 : 25);
            std::list<PageTypeRecord> rows;
            dynamic_cast<IHCDClassicDynamic&>(*wrapper).PageTypeRecords(i, qz::QZString(), rows);
            EXPECT_TRUE(rows.empty());
        }
        EXPECT_EQ(wrapper->GetGeneric()->GetHelpID(), HelpTopicDefault);

        CPrivateProperty bag("Item");
        std::string stored = "0102";
        btl::AppendChecksum(stored);
        bag.AddProperty("BinaryConfig");
        bag.SetValueToProperty("BinaryConfig", stored);
        HcdSummaryList lines;
        wrapper->GetSummary()->GetHandConfigSummary(bag, lines);
        EXPECT_TRUE(lines.empty()) << name;
        for (std::int32_t pageType : {-1, 0, 3}) {
            wrapper->GetSummary()->GetRecordSetConfigSummary(bag, lines, pageType, true, false);
            EXPECT_TRUE(lines.empty()) << name;
        }

        std::string error;
        EXPECT_TRUE(wrapper->GetValidation()->IsFieldValid("ANY FIELD", true, true, error, bag, "",
                                                           nullptr));
        EXPECT_TRUE(wrapper->GetValidation()->IsRecordValid("REC", false, false, error));
        EXPECT_EQ(wrapper->GetValidation()->GetMaxFields(false, true), -1);

        // No pages in this build; none for record sets at all.
        CPropertyPage* page = nullptr;
        EXPECT_FALSE(wrapper->GetPropPage()->GetHandConfigPropPage(page, bag));
        EXPECT_FALSE(
            wrapper->GetPropPage()->GetTmplConfigPropPage(page, 0, bag, true, false, nullptr));
        EXPECT_EQ(page, nullptr);
        EXPECT_EQ(wrapper->GetUpgrading(), nullptr);
    }
}

}  // namespace
