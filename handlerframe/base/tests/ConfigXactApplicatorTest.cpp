// Replaying configuration transactions onto a handler's configuration model, with the data
// model following through the configuration-to-data synchronisation.

#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ConfigXactApplicator.h"

namespace {

using nvlcfg::CConfigXact;
using nvlhand::impl::CConfigXactApplicator;

struct Models {
    nvlcfg::CConfig config;
    nvldata::CData data{false};
    nvldata::CConfigDataSync sync{config, data, false};

    void Apply(const CConfigXact& xact, bool initial, bool deferred = false) {
        nvldata::CScopedDataXact scope(data, initial ? nvldata::CDataXactInfo::type_InitialConfig
                                                     : nvldata::CDataXactInfo::type_ConfigChange);
        CConfigXactApplicator applicator(config, initial, deferred);
        xact.Apply(&applicator);
    }
    nvlcfg::CRecordSet* ConfigRecordSet() {
        nvlcfg::CHandler* handler = config.Handlers().FindByName("Out1");
        return handler == nullptr ? nullptr : handler->RecordSets().FindByName("Prices");
    }
    nvldata::CRecordSet* DataRecordSet() {
        nvldata::CHandler* handler = data.Handlers().FindByName("Out1");
        return handler == nullptr ? nullptr : handler->RecordSets().FindByName("Prices");
    }
};

void Image(CConfigXact& xact, std::int32_t id = 7) {
    xact.BeginAdd(nvlcfg::Handler, "Out1");
    xact.EditProperty(nvlcfg::CHandler::rt_HandId, id);
    xact.EditProperty(nvlcfg::CHandler::rt_Type, 2);
    xact.BeginAdd(nvlcfg::RecordSet, "Prices");
    xact.BeginAdd(nvlcfg::Field, "BID");
    xact.EndEdit(nvlcfg::Field);
    xact.BeginAdd(nvlcfg::Record, "EUR=");
    xact.EndEdit(nvlcfg::Record);
    xact.EndEdit(nvlcfg::RecordSet);
    xact.EndEdit(nvlcfg::Handler);
}

TEST(ConfigXactApplicator, InitialImageBuildsBothModels) {
    Models models;
    CConfigXact image;
    Image(image);
    models.Apply(image, true);
    ASSERT_NE(nullptr, models.ConfigRecordSet());
    EXPECT_EQ(7, models.config.Handlers().GetByName("Out1").Properties().GetPropertyLong(
                     nvlcfg::CHandler::rt_HandId));
    ASSERT_NE(nullptr, models.DataRecordSet());
    EXPECT_NE(nullptr, models.DataRecordSet()->Records().FindByName("EUR="));

    // A second image replaces the handler rather than failing on its name.
    CConfigXact again;
    Image(again, 8);
    models.Apply(again, true);
    EXPECT_EQ(8, models.config.Handlers().GetByName("Out1").Properties().GetPropertyLong(
                     nvlcfg::CHandler::rt_HandId));
}

TEST(ConfigXactApplicator, DynamicChangesReachTheDataModel) {
    Models models;
    CConfigXact image;
    Image(image);
    models.Apply(image, true);

    CConfigXact change;
    change.BeginEdit(nvlcfg::Handler, "Out1");
    change.BeginEdit(nvlcfg::RecordSet, "Prices");
    change.BeginAdd(nvlcfg::Record, "GBP=");
    change.EndEdit(nvlcfg::Record);
    change.Remove(nvlcfg::Record, "EUR=");
    change.EndEdit(nvlcfg::RecordSet);
    change.EndEdit(nvlcfg::Handler);
    models.Apply(change, false);
    EXPECT_NE(nullptr, models.DataRecordSet()->Records().FindByName("GBP="));
    EXPECT_EQ(nullptr, models.DataRecordSet()->Records().FindByName("EUR="));
    EXPECT_EQ(nullptr, models.ConfigRecordSet()->Records().FindByName("EUR="));
}

// Structurally wrong operations end the replay of their transaction; what came before stays.
TEST(ConfigXactApplicator, WrongOperationsStopTheRestOfTheTransaction) {
    struct Case {
        const char* what;
        std::function<void(CConfigXactApplicator&)> steps;
        const char* text;
    };
    const Case cases[] = {
        {"field outside a record set",
         [](CConfigXactApplicator& a) {
             a.OnBeginEdit(nvlcfg::Handler, "Out1");
             a.OnBeginAdd(nvlcfg::Field, "ASK");
         },
         "Invalid config transaction: Can't add Field [ASK] outside RecordSet"},
        {"record outside a record set",
         [](CConfigXactApplicator& a) { a.OnBeginAdd(nvlcfg::Record, "X"); },
         "Invalid config transaction: Can't add Record [X] outside RecordSet"},
        {"source removed outside a record set",
         [](CConfigXactApplicator& a) {
             a.OnBeginEdit(nvlcfg::Handler, "Out1");
             a.OnBeginEdit(nvlcfg::RecordSet, "Prices");
             a.OnEndEdit();
             a.OnEndEdit();
             a.OnBeginEdit(nvlcfg::Handler, "Out1");
             a.OnEndEdit();
             a.OnRemove(nvlcfg::Source, "S");
         },
         "Invalid config transaction: Can't remove Source [S] outside RecordSet"},
    };
    for (const Case& c : cases) {
        Models models;
        CConfigXact image;
        Image(image);
        models.Apply(image, true);
        CConfigXactApplicator applicator(models.config, false, false);
        applicator.OnXactBegin();
        try {
            c.steps(applicator);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::exception& error) {
            EXPECT_STREQ(c.text, error.what()) << c.what;
        }
        applicator.OnXactEnd();
    }

    // Through a whole transaction: the edit before the unknown name stays applied.
    Models models;
    CConfigXact image;
    Image(image);
    models.Apply(image, true);
    CConfigXact change;
    change.BeginEdit(nvlcfg::Handler, "Out1");
    change.EditProperty(nvlcfg::CHandler::Comment, "changed");
    change.BeginEdit(nvlcfg::RecordSet, "NoSuchSet");
    change.EditProperty(nvlcfg::CRecordSet::Comment, "never");
    change.EndEdit(nvlcfg::RecordSet);
    change.EndEdit(nvlcfg::Handler);
    models.Apply(change, false);
    EXPECT_EQ("changed", models.config.Handlers().GetByName("Out1").Properties().GetPropertyString(
                             nvlcfg::CHandler::Comment));
}

TEST(ConfigXactApplicator, DeferredRemovalMarksAndRevives) {
    for (bool deferred : {false, true}) {
        Models models;
        CConfigXact image;
        Image(image);
        models.Apply(image, true, deferred);
        CConfigXact change;
        change.BeginEdit(nvlcfg::Handler, "Out1");
        change.BeginEdit(nvlcfg::RecordSet, "Prices");
        change.Remove(nvlcfg::Field, "BID");
        change.EndEdit(nvlcfg::RecordSet);
        change.EndEdit(nvlcfg::Handler);
        models.Apply(change, false, deferred);
        nvlcfg::CField* field = models.ConfigRecordSet()->Fields().FindByName("BID");
        if (!deferred) {
            EXPECT_EQ(nullptr, field);
            continue;
        }
        ASSERT_NE(nullptr, field);
        EXPECT_TRUE(field->Properties().GetPropertyBool(nvlcfg::CField::rt_Deleted));
        CConfigXact revive;
        revive.BeginEdit(nvlcfg::Handler, "Out1");
        revive.BeginEdit(nvlcfg::RecordSet, "Prices");
        revive.BeginAdd(nvlcfg::Field, "BID");
        revive.EndEdit(nvlcfg::Field);
        revive.EndEdit(nvlcfg::RecordSet);
        revive.EndEdit(nvlcfg::Handler);
        models.Apply(revive, false, deferred);
        EXPECT_EQ(field, models.ConfigRecordSet()->Fields().FindByName("BID"));
        EXPECT_FALSE(field->Properties().GetPropertyBool(nvlcfg::CField::rt_Deleted));
    }
}

}  // namespace
