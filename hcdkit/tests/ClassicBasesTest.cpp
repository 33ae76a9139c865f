// What each classic definition base hands to the kit through its wrapper.
#include <HcdKit/HcdClassicBases.h>

#include <gtest/gtest.h>

namespace {

template <class Base>
class Definition : public Base {
public:
    const char* GetClassName() override { return "CLS"; }
    const char* GetLongName() override { return "Classic"; }
    std::int32_t GetFeatures() override { return 0x61 | 0x00100000; }
    std::int32_t GetPageTypeInfo(PageTypeInfo*& table) override {
        table = nullptr;
        return 0;
    }
    void GetPageTypeRecords(int pageType, const qz::QZString& pageConfig,
                            std::list<PageTypeRecord>& records) override {
        PageTypeRecord record;
        record.name =
            std::string(pageConfig.data(), pageConfig.length()) + std::to_string(pageType);
        records.push_back(record);
    }
    void DoFieldChooserDialog(CWnd*, bool, qz::QZString, qz::QZString, qz::QZString&, int&, bool,
                              IExtraRecordSetInfo*) override {}
};

// The dynamic bases leave the six class-specific checks to the definition.
template <class Base>
class DynamicDefinition : public Definition<Base> {
    using Action = ::IHcdConfigChangesAction::EConfigChangeAction;
    Action CheckHandlerPropertyChange(const std::string&, const std::string&) const override {
        return ::IHcdConfigChangesAction::DropAndAddItem;
    }
    Action CheckRecordSetPropertyChange(const std::string&, const std::string&, int, bool,
                                        bool) const override {
        return ::IHcdConfigChangesAction::DropAndAddItem;
    }
    Action CheckRecordChange(const std::string&, const std::string&, bool) const override {
        return ::IHcdConfigChangesAction::DropAndAddItem;
    }
    Action CheckRecordSetChange(const std::string&, const std::string&, int, bool, bool,
                                bool) const override {
        return ::IHcdConfigChangesAction::DropAndAddItem;
    }
    Action CheckFieldChange(const std::string&, const std::string&, bool) const override {
        return ::IHcdConfigChangesAction::DropAndAddItem;
    }
    Action CheckSourceChange(const std::string&, const std::string&, bool) const override {
        return ::IHcdConfigChangesAction::DropAndAddItem;
    }
};

// The interfaces every base takes from its translate, and what it gives itself.
void ExpectWrapper(CHcdWrapper& wrapper, bool changes, bool upgrading) {
    ASSERT_NE(wrapper.GetIdentity(), nullptr);
    EXPECT_EQ(wrapper.GetIdentity()->GetHandlerType(), 0);
    wrapper.InitialiseIdentity();
    EXPECT_EQ(wrapper.GetIdentity()->GetHandlerType(), 0x00100061);
    EXPECT_STREQ(wrapper.GetIdentity()->GetClassNameA(), "CLS");
    EXPECT_EQ(wrapper.GetIdentity()->GetNumFtolPorts(), 1u);
    void* translate = dynamic_cast<void*>(wrapper.GetIdentity());
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetPropPage()), translate);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetGeneric()), translate);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetSummary()), translate);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetValidation()), translate);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetAuditing()), translate);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetPathsValidation()), translate);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetUpgrading()), upgrading ? translate : nullptr);
    EXPECT_EQ(dynamic_cast<void*>(wrapper.GetDataPersistence()), dynamic_cast<void*>(&wrapper));
    if (changes) {
        ASSERT_EQ(dynamic_cast<void*>(wrapper.GetConfigChangesAction()),
                  dynamic_cast<void*>(&wrapper));
        EXPECT_EQ(wrapper.GetConfigChangesAction()->CheckFieldChange("R", "F", true),
                  IHcdConfigChangesAction::DropAndAddItem);
        EXPECT_EQ(wrapper.GetConfigChangesAction()->CheckHandlerFullTickChange("a", "b"),
                  IHcdConfigChangesAction::RestartRequired);
    } else {
        EXPECT_EQ(wrapper.GetConfigChangesAction(), nullptr);
    }
    EXPECT_EQ(wrapper.GetOvrel(), nullptr);
    EXPECT_EQ(wrapper.GetGeneric()->GetHelpID(), HelpTopicDefault);
    EXPECT_EQ(wrapper.GetValidation()->GetMaxFields(true, false), -1);
}

TEST(ClassicBasesTest, EachBaseFillsItsWrapper) {
    Definition<IHCDClassicStatic> plain;
    ExpectWrapper(plain, false, false);
    Definition<IHCDClassicStaticEx> plainEx;
    ExpectWrapper(plainEx, false, true);
    DynamicDefinition<IHCDClassicDynamic> dynamic;
    ExpectWrapper(dynamic, true, false);
    DynamicDefinition<IHCDClassicDynamicEx> dynamicEx;
    ExpectWrapper(dynamicEx, true, true);

    std::list<PageTypeRecord> rows;
    plain.PageTypeRecords(3, "ROW_", rows);
    dynamic.PageTypeRecords(1, "", rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.front().name, "ROW_3");
    EXPECT_EQ(rows.back().name, "1");
}

}  // namespace
