// The framework's decoded settings of a configuration record set: made on first use, brought
// up to date before the handler's other listeners see a property change, dropped with the
// record set's name.

#include <HandlerFrame/RecordSetCfg.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroTesting/LogCapture.h>
#include <XmlConfigStore/ChainFileImportProps.h>
#include <XmlConfigStore/PageStrippingProps.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>
#include <XmlConfigStore/ResidualProps.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ConfigDecoder.h"

namespace {

using nvlhand::PageStrippingSettings;
using nvlhand::RecordSetCfg;
using nvlhand::impl::CConfigDecoder;
using R = nvlcfg::CRecordSet;

std::string FormattingXml(bool enabled) {
    CRecordSetPageFormattingProps props;
    props.SetConfig({enabled, "PFS"});
    return props.toXML();
}

std::string StrippingXml(const CPageStrippingProps::Config& config) {
    CPageStrippingProps props;
    props.SetConfig(config);
    return props.toXML();
}

std::string ResidualXml(bool enabled, CResidualProps::EResidualFilter filter) {
    CResidualProps props;
    props.SetConfig({enabled, filter});
    return props.toXML();
}

// A later listener of the configuration: what it reads of the settings when a property of a
// record set changes.
struct LaterListener : nvlcfg::IConfigChange {
    LaterListener(nvlcfg::CConfig& config, CConfigDecoder& decoder)
        : config(config), decoder(decoder) {
        config.GetChangeNotifier().Register(*this);
    }
    ~LaterListener() { config.GetChangeNotifier().Deregister(*this); }
    void OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& rs,
                         R::PropIds) override {
        seen.push_back(decoder.GetRecordSetConfig(rs).pageStripping);
    }
    nvlcfg::CConfig& config;
    CConfigDecoder& decoder;
    std::vector<PageStrippingSettings> seen;
};

struct Models {
    nvlcfg::CConfig config;
    nvldata::CData data{false};
    CConfigDecoder decoder{config, data};
    nvlcfg::CHandler& handler = config.Handlers().Add("In1");
    nvlcfg::CRecordSet* set = &handler.RecordSets().Add("Pages");
};

TEST(RecordSetCfg, FollowsEveryChangeOfItsPropertiesBeforeLaterListenersHearOfIt) {
    Models m;
    RecordSetCfg& cfg = m.decoder.GetRecordSetConfig(*m.set);
    EXPECT_FALSE(cfg.pageFormattingUsed);
    EXPECT_EQ(cfg.pageStripping, PageStrippingSettings{});
    EXPECT_FALSE(cfg.residualUsed);

    LaterListener later(m.config, m.decoder);
    const CPageStrippingProps::Config stripping{true, "strip.def", "SOURCE", {"P1", "P2"}};
    m.set->Properties().SetPropertyString(R::PageStripping, StrippingXml(stripping), true);
    m.set->Properties().SetPropertyString(R::PageFormatting, FormattingXml(true), true);
    m.set->Properties().SetPropertyString(R::Residual, ResidualXml(true, CResidualProps::Page),
                                          true);

    EXPECT_EQ(&cfg, &m.decoder.GetRecordSetConfig(*m.set));
    const PageStrippingSettings expected{true, "strip.def", "SOURCE", {"P1", "P2"}};
    EXPECT_EQ(cfg.pageStripping, expected);
    EXPECT_TRUE(nvlhand::IsPageStrippingWanted(cfg.pageStripping));
    EXPECT_TRUE(cfg.pageFormattingUsed);
    EXPECT_TRUE(cfg.IsResidual(RecordSetCfg::eResidualPage));
    ASSERT_FALSE(later.seen.empty());
    EXPECT_EQ(later.seen.front(), expected);

    // Cleared properties switch the features off again.
    m.set->Properties().SetPropertyNull(R::PageStripping, true);
    m.set->Properties().SetPropertyString(R::PageFormatting, FormattingXml(false), true);
    m.set->Properties().SetPropertyNull(R::Residual, true);
    EXPECT_EQ(cfg.pageStripping, PageStrippingSettings{});
    EXPECT_FALSE(cfg.pageFormattingUsed);
    EXPECT_FALSE(cfg.residualUsed);
    EXPECT_EQ(later.seen.size(), 6u);
}

TEST(RecordSetCfg, ResidualKindsAndUnreadableSettings) {
    struct Case {
        const char* what;
        std::string xml;  // empty: property null
        bool used;
        RecordSetCfg::EResidualKind kind;
    };
    const Case cases[] = {
        {"none", "", false, RecordSetCfg::eResidualLogical},
        {"logical", ResidualXml(true, CResidualProps::Logical), true,
         RecordSetCfg::eResidualLogical},
        {"page", ResidualXml(true, CResidualProps::Page), true, RecordSetCfg::eResidualPage},
        {"page, switched off", ResidualXml(false, CResidualProps::Page), false,
         RecordSetCfg::eResidualPage},
        {"unreadable", "<residual", false, RecordSetCfg::eResidualLogical},
    };
    for (const Case& c : cases) {
        plexaro::testing::LogCapture log;
        Models m;
        if (!c.xml.empty()) m.set->Properties().SetPropertyString(R::Residual, c.xml, false);
        const RecordSetCfg& cfg = m.decoder.GetRecordSetConfig(*m.set);
        EXPECT_EQ(cfg.residualUsed, c.used) << c.what;
        EXPECT_EQ(cfg.residualKind, c.kind) << c.what;
        EXPECT_EQ(cfg.IsResidual(RecordSetCfg::eResidualPage),
                  c.used && c.kind == RecordSetCfg::eResidualPage)
            << c.what;
        bool logged = false;
        for (const auto& e : plexaro::testing::LogCapture::Entries())
            logged |= e.text.find("Residual settings of record set [Pages] could not be read") !=
                      std::string::npos;
        EXPECT_EQ(logged, std::string(c.what) == "unreadable") << c.what;
    }
}

TEST(RecordSetCfg, ARenamedOrRemovedRecordSetLosesItsSettings) {
    Models m;
    const std::string on = StrippingXml({true, "a.def", "SRC", {"P"}});
    EXPECT_FALSE(m.decoder.GetRecordSetConfig(*m.set).pageStripping.enabled);
    // Unnotified changes are not seen by the kept settings ...
    m.set->Properties().SetPropertyString(R::PageStripping, on, false);
    EXPECT_FALSE(m.decoder.GetRecordSetConfig(*m.set).pageStripping.enabled);
    // ... until a rename drops them: the record set's next settings are read anew.
    m.handler.RecordSets().Rename("Pages", "Pages2");
    EXPECT_TRUE(m.decoder.GetRecordSetConfig(*m.set).pageStripping.enabled);

    // A record set of the same name added after a removal starts from its own properties.
    m.handler.RecordSets().Remove("Pages2");
    nvlcfg::CRecordSet& again = m.handler.RecordSets().Add("Pages2");
    EXPECT_FALSE(m.decoder.GetRecordSetConfig(again).pageStripping.enabled);
}

// Records which data-model record-set properties were changed with notification.
struct DataEdits : nvldata::IDataChangeSchema {
    using H = nvldata::CHandler;
    using S = nvldata::CRecordSet;
    explicit DataEdits(nvldata::CData& data) : data(data) {
        data.GetChangeNotifier().RegisterSchema(*this);
    }
    ~DataEdits() { data.GetChangeNotifier().DeregisterSchema(*this); }
    void OnRecordSetEdit(const H&, const S& rs, S::PropIds id) override {
        edits.push_back(rs.GetName() + ":" + std::to_string(id));
    }
    void OnDataEdit(const nvldata::CData&, nvldata::CData::PropIds) override {}
    void OnHandlerAdd(const H&) override {}
    void OnHandlerEdit(const H&, H::PropIds) override {}
    void OnHandlerRemove(const H&) override {}
    void OnHandlerRename(const H&, const std::string&) override {}
    void OnRecordSetAdd(const H&, const S&) override {}
    void OnRecordSetRemove(const H&, const S&) override {}
    void OnRecordSetRename(const H&, const S&, const std::string&) override {}
    void OnRecordAdd(const H&, const S&, nvldata::CRecord&) override {}
    void OnRecordRemove(const H&, const S&, nvldata::CRecord&) override {}
    void OnRecordRename(const H&, const S&, const nvldata::CRecord&,
                        const std::string&) override {}
    void OnRecordEdit(const H&, const S&, const nvldata::CRecord&,
                      nvldata::CRecord::PropIds) override {}
    void OnFieldDefAdd(const H&, const S&, const nvldata::CFieldDef&) override {}
    void OnFieldDefEdit(const H&, const S&, const nvldata::CFieldDef&,
                        nvldata::CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const H&, const S&, const nvldata::CFieldDef&) override {}
    void OnFieldDefRename(const H&, const S&, const nvldata::CFieldDef&,
                          const std::string&) override {}
    nvldata::CData& data;
    std::vector<std::string> edits;
};

std::string ChainImportXml(bool enabled) {
    CChainFileImportProps props;
    props.SetConfig({enabled, "chain.csv", true, 0, false, 1});
    return props.toXML();
}

TEST(RecordSetCfg, EachUsedFlagIsKeptOnTheDataModelRecordSet) {
    using D = nvldata::CRecordSet;
    struct Case {
        R::PropIds config;
        std::string on;
        std::string off;  // empty: property null
        std::vector<D::PropIds> data;
    };
    const Case cases[] = {
        {R::PageStripping, StrippingXml({true, "s.def", "SRC", {"P"}}), "",
         {D::prop_UsesPageStripping, D::prop_FrameworkRecords}},
        {R::PageFormatting, FormattingXml(true), FormattingXml(false),
         {D::prop_UsesPageFormatting}},
        {R::ChainFileImport, ChainImportXml(true), ChainImportXml(false),
         {D::prop_UsesChainFileImport}},
        {R::Residual, ResidualXml(true, CResidualProps::Logical), "", {D::prop_UsesResidual}},
    };
    for (const Case& c : cases) {
        Models m;
        D& data = m.data.Handlers().Add("In1").RecordSets().Add("Pages");
        DataEdits edits(m.data);
        nvldata::CScopedDataXact xact(m.data, nvldata::CDataXactInfo::type_ConfigChange);

        m.set->Properties().SetPropertyString(c.config, c.on, true);
        for (D::PropIds id : c.data) {
            EXPECT_TRUE(data.Properties().GetPropertyBool(id)) << c.config << "/" << id;
            EXPECT_NE(std::find(edits.edits.begin(), edits.edits.end(),
                                "Pages:" + std::to_string(id)),
                      edits.edits.end())
                << c.config << "/" << id;
        }
        EXPECT_EQ(edits.edits.size(), c.data.size()) << c.config;

        if (c.off.empty()) {
            m.set->Properties().SetPropertyNull(c.config, true);
        } else {
            m.set->Properties().SetPropertyString(c.config, c.off, true);
        }
        for (D::PropIds id : c.data)
            EXPECT_FALSE(data.Properties().GetPropertyBool(id)) << c.config << "/" << id;
    }
}

TEST(RecordSetCfg, AMissingDataModelRecordSetIsWarnedAndTheConfigurationStands) {
    plexaro::testing::LogCapture log;
    Models m;
    m.data.Handlers().Add("In1");
    m.set->Properties().SetPropertyString(R::PageStripping,
                                          StrippingXml({true, "s.def", "SRC", {"P"}}), true);
    m.set->Properties().SetPropertyString(R::ChainFileImport, ChainImportXml(true), true);

    EXPECT_TRUE(m.decoder.GetRecordSetConfig(*m.set).pageStripping.enabled);
    EXPECT_FALSE(m.set->Properties().IsPropertyNull(R::ChainFileImport));
    std::vector<std::string> warnings;
    for (const auto& e : plexaro::testing::LogCapture::Entries())
        if (e.text.rfind("Config Decoder unable to update Data Model property [", 0) == 0)
            warnings.push_back(e.text.substr(0, e.text.find(']') + 1));
    const std::vector<std::string> expected = {
        "Config Decoder unable to update Data Model property [pid_rt_UsesPageStripping]",
        "Config Decoder unable to update Data Model property [pid_rt_UsesChainFileImport]"};
    EXPECT_EQ(warnings, expected);
}

}  // namespace
