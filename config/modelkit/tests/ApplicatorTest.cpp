#include <ConfigModelKit/ConfigXactApplicator.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ContainerExceptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

class ApplicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Errors().clear();
        btl::InitializeLoggingDir("", false, "", true, true);
        btl::SetLoggingProc([](int level, int64_t, const char* text) {
            if (level == btl::LOG_LEVEL_ERROR) Errors().push_back(text);
        });
    }
    void TearDown() override {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
    }
    nvlcfg::CConfig config_;
};

TEST_F(ApplicatorTest, RecordSetOutsideHandlerStopsTheTransaction) {
    // The recorder refuses such a transaction, so the applicator is driven directly.
    CConfigXactApplicator applicator(config_);
    applicator.OnXactBegin();
    try {
        applicator.OnBeginAdd(nvlcfg::RecordSet, "R1");
        FAIL() << "no exception";
    } catch (const CConfigXactApplyException& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid config transaction: Can't add RecordSet [R1] outside Handler");
    }
    EXPECT_STREQ(CConfigXactApplyException().what(), "Invalid config transaction");
}

TEST_F(ApplicatorTest, PropertyEditAfterHandlerEndGoesToTheConfiguration) {
    nvlcfg::CConfigXact xact;
    xact.BeginAdd(nvlcfg::Handler, "H");
    xact.EditProperty(H::Class, std::string("TIN"));
    xact.EndEdit(nvlcfg::Handler);
    xact.EditProperty(nvlcfg::CConfig::Comment, std::string("note"));
    CConfigXactApplicator applicator(config_);
    xact.Apply(&applicator);
    EXPECT_EQ(config_.Properties().GetString(nvlcfg::CConfig::Comment), "note");
    EXPECT_EQ(config_.Handlers().GetByName("H").Properties().GetString(H::Class), "TIN");
    EXPECT_TRUE(config_.Handlers().GetByName("H").Properties().IsNull(H::Comment));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ApplicatorTest, ReplaceHandlersOption) {
    AddHandler(config_, "H", "TIN", 0x61);
    nvlcfg::CConfigXact xact;
    xact.BeginAdd(nvlcfg::Handler, "H");
    xact.EndEdit(nvlcfg::Handler);
    CConfigXactApplicator keep(config_);
    EXPECT_THROW(keep.OnBeginAdd(nvlcfg::Handler, "H"), nvlcmn::CAlreadyExistsException);
    CConfigXactApplicator replace(config_, true);
    xact.Apply(&replace);
    EXPECT_TRUE(config_.Handlers().GetByName("H").Properties().IsNull(H::Class));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ApplicatorTest, MarkDeletedKeepsFieldsAndRecords) {
    H& h = AddHandler(config_, "H", "TOUT", 0x2);
    RS& rs = AddRecordSet(h, "R");
    AddField(rs, "F", 12);
    R& withMapping = AddRecord(rs, "X");
    AddMapping(withMapping, "S", "Q");
    withMapping.Properties().SetString(R::Comment, "old", false);
    AddRecord(rs, "Y").Properties().SetString(R::Comment, "kept", false);

    nvlcfg::CConfigXact xact;
    xact.BeginEdit(nvlcfg::Handler, "H");
    xact.BeginEdit(nvlcfg::RecordSet, "R");
    xact.Remove(nvlcfg::Field, "F");
    xact.BeginAdd(nvlcfg::Record, "X");
    xact.EndEdit(nvlcfg::Record);
    xact.BeginAdd(nvlcfg::Record, "Y");
    xact.EndEdit(nvlcfg::Record);
    xact.EndEdit(nvlcfg::RecordSet);
    xact.EndEdit(nvlcfg::Handler);
    CConfigXactApplicator applicator(config_, false, true);
    xact.Apply(&applicator);
    const F& f = rs.Fields().GetByName("F");
    EXPECT_TRUE(f.Properties().GetBool(F::rt_Deleted));
    EXPECT_EQ(f.Properties().GetInt(F::Length), 12);
    const R& x = rs.Records().GetByName("X");  // replaced: no properties, no mappings
    EXPECT_TRUE(x.Properties().IsNull(R::Comment));
    EXPECT_TRUE(x.SourceMappings().empty());
    const R& y = rs.Records().GetByName("Y");
    EXPECT_EQ(y.Properties().GetString(R::Comment), "kept");
    EXPECT_FALSE(y.Properties().GetBool(R::rt_Deleted));

    nvlcfg::CConfigXact readd;
    readd.BeginEdit(nvlcfg::Handler, "H");
    readd.BeginEdit(nvlcfg::RecordSet, "R");
    readd.BeginAdd(nvlcfg::Field, "F");
    readd.EndEdit(nvlcfg::Field);
    readd.EndEdit(nvlcfg::RecordSet);
    readd.EndEdit(nvlcfg::Handler);
    readd.Apply(&applicator);
    EXPECT_FALSE(f.Properties().GetBool(F::rt_Deleted));
    EXPECT_EQ(f.Properties().GetInt(F::Length), 12);
}

TEST_F(ApplicatorTest, RemovingTheCurrentRecordSetLeavesNothingToReach) {
    config_.EnableDeferredDeletion(false);
    AddRecordSet(AddHandler(config_, "H", "TOUT", 0x2), "R");
    nvlcfg::CConfigXact xact;
    xact.BeginEdit(nvlcfg::Handler, "H");
    xact.BeginEdit(nvlcfg::RecordSet, "R");
    xact.Remove(nvlcfg::RecordSet, "R");
    xact.EditProperty(RS::Comment, std::string("late"));
    xact.EndEdit(nvlcfg::RecordSet);
    xact.EndEdit(nvlcfg::Handler);
    CConfigXactApplicator applicator(config_);
    xact.Apply(&applicator);
    EXPECT_EQ(config_.Handlers().GetByName("H").RecordSets().FindByName("R"), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "Exception thrown in CConfigXact::Apply() : [Invalid config transaction: Can't edit "
              "property for RecordSet - no current RecordSet]");
}

TEST_F(ApplicatorTest, ErrorsOfNamesAndLevels) {
    CConfigXactApplicator applicator(config_);
    applicator.OnXactBegin();
    EXPECT_THROW(applicator.OnRemove(nvlcfg::Handler, "nope"), nvlcmn::CNotFoundException);
    applicator.OnEndEdit();  // at configuration level: nothing happens
    EXPECT_EQ(applicator.GetLevel(), nvlcfg::Config);
    try {
        applicator.OnBeginEdit(nvlcfg::SourceMapping, "M");
        FAIL();
    } catch (const CConfigXactApplyException& e) {
        EXPECT_STREQ(e.what(), "Invalid config transaction: Can't edit SourceMapping [M] outside "
                               "Record");
    }
}

}  // namespace
