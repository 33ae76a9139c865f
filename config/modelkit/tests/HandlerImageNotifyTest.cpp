#include <ConfigModelKit/HandlerImageNotify.h>

#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/ConfigXactApplicator.h>

#include <gtest/gtest.h>

#include <functional>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

RS& P(nvlcfg::CConfig& c) {
    return c.Handlers().GetByName("OUT").RecordSets().GetByName("P");
}

// Two output handlers OUT (ID 2) and OUT2 (ID 3) both take record set Q of IN through S1.
class HandlerImageNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        btl::InitializeLoggingDir("", false, "", true, true);
        BuildPair(config_);
        H& out2 = AddHandler(config_, "OUT2", "TOUT", 0x04000862, 3);
        RS& p2 = AddRecordSet(out2, "P2");
        AddSource(p2, "S1", "IN", "Q");
        config_.GetChangeNotifier().Register(notify_);
        config_.GetChangeNotifier().Register(restarts_);
    }
    void TearDown() override {
        config_.GetChangeNotifier().Deregister(notify_);
        config_.GetChangeNotifier().Deregister(restarts_);
        btl::ShutdownLogging();
    }
    // Applies a scripted change through the applicator, as the server does.
    bool Apply(const std::function<void(nvlcfg::CConfigXact&)>& script) {
        nvlcfg::CConfigXact xact;
        script(xact);
        CConfigXactApplicator applicator(config_);
        return xact.Apply(&applicator);
    }
    std::vector<std::string> Notifications(const std::string& handler) {
        CImageNotificationListLike out;
        notify_.GetNotifications(handler, out);
        std::vector<std::string> texts;
        for (const auto& n : out) texts.push_back(n.GetName() + ":" + std::to_string(n.GetId()));
        return texts;
    }
    using CImageNotificationListLike =
        btl::BTLVector<nvlcfg::CImageNotification, btl::Persistent<nvlcfg::CImageNotification>>;

    nvlcfg::CConfig config_;
    CHandlerImageNotify notify_;
    CHandlerRestartChange restarts_;
};

void EditField(nvlcfg::CConfigXact& x, const char* handler, const char* recordSet,
               const char* field, unsigned int id, const std::string& value) {
    x.BeginEdit(nvlcfg::Handler, handler);
    x.BeginEdit(nvlcfg::RecordSet, recordSet);
    x.BeginEdit(nvlcfg::Field, field);
    x.EditProperty(id, value);
    x.EndEdit(nvlcfg::Field);
    x.EndEdit(nvlcfg::RecordSet);
    x.EndEdit(nvlcfg::Handler);
}

TEST_F(HandlerImageNotifyTest, MappingChangesAskSourceHandlersForImages) {
    EXPECT_TRUE(Apply([](nvlcfg::CConfigXact& x) {
        EditField(x, "OUT", "P", "BID", F::SourceField, "BID");
        EditField(x, "OUT", "P", "BID", F::SourceField, "ASK");
    }));
    // Two edits of one field mapping one source: one notification.
    EXPECT_EQ(Notifications("IN"), (std::vector<std::string>{"Q:2"}));
    EXPECT_TRUE(Apply([](nvlcfg::CConfigXact& x) {
        x.BeginEdit(nvlcfg::Handler, "OUT2");
        x.BeginEdit(nvlcfg::RecordSet, "P2");
        x.EditProperty(RS::PageBased, true);
        x.EditProperty(RS::Comment, std::string("ignored"));
        x.EndEdit(nvlcfg::RecordSet);
        x.EndEdit(nvlcfg::Handler);
    }));
    EXPECT_EQ(Notifications("IN"), (std::vector<std::string>{"Q:2", "Q:3"}));
    EXPECT_TRUE(notify_.HasNotifications("IN"));
    EXPECT_FALSE(notify_.HasNotifications("OUT"));
}

TEST_F(HandlerImageNotifyTest, CommentsAndFormulasGiveNothingAndStaticSourcesIgnoreNameField) {
    EXPECT_TRUE(Apply([](nvlcfg::CConfigXact& x) {
        EditField(x, "OUT", "P", "BID", F::Formula, "1+1");
        x.BeginEdit(nvlcfg::Handler, "OUT");
        x.BeginEdit(nvlcfg::RecordSet, "P");
        x.BeginEdit(nvlcfg::Source, "S1");
        x.EditProperty(S::DRNameSourceField, std::string("NAME"));
        x.EndEdit(nvlcfg::Source);
        x.EndEdit(nvlcfg::RecordSet);
        x.EndEdit(nvlcfg::Handler);
    }));
    EXPECT_FALSE(notify_.HasNotifications("IN"));
}

TEST_F(HandlerImageNotifyTest, RecordRenameWithDanglingMappingIsLoggedAndGoesOn) {
    R& y1 = P(config_).Records().GetByName("Y1");
    AddMapping(y1, "GONE", "X1");
    P(config_).Records().Rename("Y1", "Y2");
    EXPECT_EQ(Notifications("IN"), (std::vector<std::string>{"Q:2"}));
}

TEST_F(HandlerImageNotifyTest, ScheduledRestartEditsBecomeOneTransaction) {
    EXPECT_FALSE(restarts_.HasXact());
    EXPECT_EQ(restarts_.GetXact(), nullptr);
    EXPECT_TRUE(Apply([](nvlcfg::CConfigXact& x) {
        for (const char* handler : {"OUT", "OUT", "IN"}) {
            x.BeginEdit(nvlcfg::Handler, handler);
            x.EditProperty(H::ScheduledRestart, std::string(handler) + "-restart");
            x.EditProperty(H::Comment, std::string("not collected"));
            x.EndEdit(nvlcfg::Handler);
        }
        x.BeginEdit(nvlcfg::Handler, "IN");
        x.EditPropertyNull(H::ScheduledRestart);
        x.EndEdit(nvlcfg::Handler);
    }));
    ASSERT_TRUE(restarts_.HasXact());
    const nvlcfg::CConfigXact* xact = restarts_.GetXact();
    const std::vector<std::string> expected{"edit Handler OUT",
                                            "set 7=OUT-restart",
                                            "end",
                                            "edit Handler IN",
                                            "set 7=IN-restart",
                                            "null 7",
                                            "end"};
    EXPECT_EQ(Ops(*xact), expected);
    EXPECT_EQ(restarts_.GetXact(), xact);
    EXPECT_EQ(Ops(*xact), expected);
}

}  // namespace
