#include <HcdKit/HcdInterfaces.h>

#include <gtest/gtest.h>

namespace {

class Identity : public IHcdIdentity {
public:
    explicit Identity(std::int32_t features = 0) : IHcdIdentity(features) {}
    const char* GetClassNameA() const override { return "CLS"; }
    const char* GetLongName() const override { return "Class long"; }
};

TEST(FeatureMaskTest, BitOperationsAndDefaults) {
    Identity id;
    id.InitOutputDefaultFeatures();
    EXPECT_EQ(id.GetHandlerType(), 0x04000862);
    EXPECT_TRUE(id.HasFeatures(0x2));
    EXPECT_TRUE(id.HasFeatures(0x04000000));
    EXPECT_EQ(id.GetNumFtolPorts(), 0u);
    id.AddFeatures(0x00100000);
    EXPECT_EQ(id.GetNumFtolPorts(), 1u);
    id.RemoveFeatures(0x00100000);
    id.RemoveFeatures(0x2);
    EXPECT_EQ(id.GetHandlerType(), 0x04000860);
    id.RemoveFeatures(0);
    EXPECT_EQ(id.GetHandlerType(), 0x04000860);
    EXPECT_FALSE(id.HasFeatures(0));
    EXPECT_TRUE(id.HasAllFeatures(0));
    EXPECT_FALSE(id.HasAllFeatures(0x862));
    id.InitInputDefaultFeatures();
    EXPECT_EQ(id.GetHandlerType(), 0x61);
    id.InitManagedProcessDefaultFeatures();
    EXPECT_EQ(id.GetHandlerType(), 0x20000);
    id.AddExtendedFeatures(0x3);
    id.RemoveExtendedFeatures(0x1);
    EXPECT_TRUE(id.HasExtendedFeatures(0x2));
    EXPECT_FALSE(id.HasExtendedFeatures(0x1));
}

TEST(IdentityCopyTest, CopiesNamesMaskAndPorts) {
    Identity id(0x00100061);
    const CHcdIdentity copy(id);
    EXPECT_STREQ(copy.GetClassNameA(), "CLS");
    EXPECT_STREQ(copy.GetLongName(), "Class long");
    EXPECT_EQ(copy.GetHandlerType(), 0x00100061);
    EXPECT_EQ(copy.GetNumFtolPorts(), 1u);
}

TEST(DataPersistenceTest, VersionZeroIsEmptyOthersThrow) {
    IHcdDataPersistence persistence;
    HcdDescriptionLines lines{{"keep", "me"}};
    EXPECT_EQ(persistence.GetFieldPersistDataDescription(lines, 0, false, nullptr, 0), 0u);
    EXPECT_EQ(lines.size(), 1u);
    try {
        persistence.GetFieldPersistDataDescription(lines, 1, false, nullptr, 0);
        FAIL() << "no exception";
    } catch (const IHcdDataPersistence::CFormatException& e) {
        EXPECT_STREQ(e.what(), "Persisted data format version is unrecognised");
    }
    EXPECT_THROW(persistence.GetRecordPersistDataDescription(lines, 2, true, nullptr, 0),
                 IHcdDataPersistence::CFormatException);
    EXPECT_STREQ(IHcdDataPersistence::CFormatException("v9").what(),
                 "Persisted data format version is unrecognised: v9");
}

TEST(WrapperTest, IdentityOnlyWrapperAnswersNullElsewhere) {
    Identity id;
    CHcdWrapper wrapper(&id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
    EXPECT_EQ(wrapper.GetIdentity(), &id);
    EXPECT_EQ(wrapper.GetPropPage(), nullptr);
    EXPECT_EQ(wrapper.GetGeneric(), nullptr);
    EXPECT_EQ(wrapper.GetSummary(), nullptr);
    EXPECT_EQ(wrapper.GetValidation(), nullptr);
    EXPECT_EQ(wrapper.GetConfigChangesAction(), nullptr);
    EXPECT_EQ(wrapper.GetDataPersistence(), nullptr);
    EXPECT_EQ(wrapper.GetPathsValidation(), nullptr);
    EXPECT_EQ(wrapper.GetUpgrading(), nullptr);
    EXPECT_FALSE(wrapper.HasPropertyPageIf());
    EXPECT_FALSE(wrapper.HasGenericIf());
    EXPECT_EQ(wrapper.GetOvrel(), nullptr);
}

TEST(ChangesActionTest, DefaultAnswers) {
    struct Changes : IHcdConfigChangesAction {
        EConfigChangeAction CheckHandlerPropertyChange(const std::string&,
                                                       const std::string&) const override {
            return RestartRequired;
        }
        EConfigChangeAction CheckRecordSetPropertyChange(const std::string&, const std::string&,
                                                         int, bool, bool) const override {
            return RestartRequired;
        }
        EConfigChangeAction CheckRecordChange(const std::string&, const std::string&,
                                              bool) const override {
            return RestartRequired;
        }
        EConfigChangeAction CheckRecordSetChange(const std::string&, const std::string&, int, bool,
                                                 bool, bool) const override {
            return RestartRequired;
        }
        EConfigChangeAction CheckFieldChange(const std::string&, const std::string&,
                                             bool) const override {
            return RestartRequired;
        }
        EConfigChangeAction CheckSourceChange(const std::string&, const std::string&,
                                              bool) const override {
            return RestartRequired;
        }
    } c;
    EXPECT_EQ(c.CheckHandlerPageFormatChange("", ""), 1);
    EXPECT_EQ(c.CheckHandlerComponentFailoverChange("", ""), 0);
    EXPECT_EQ(c.CheckHandlerFullTickChange("", ""), 0);
    EXPECT_EQ(c.CheckRecordSetPageFormatChange("", ""), 1);
    EXPECT_EQ(c.CheckRecordSetPageStripChange("", ""), 1);
    EXPECT_EQ(c.CheckRecordSetMaxDynRecChange(1, 2), 1);
    EXPECT_EQ(c.CheckFieldLengthChange("", "", 1, 2), 1);
    EXPECT_EQ(c.CheckFieldCalculatedChange("", "", 1), 1);
    EXPECT_EQ(c.CheckFieldContributedChange("", "", true), 1);
    EXPECT_EQ(c.CheckPageRecordChanged("", "", true), 1);
    EXPECT_TRUE(c.SupportsUnlimitedDynRecs());
}

}  // namespace
