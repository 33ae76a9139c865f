// The handler helpers on a live data model: text forms in and out, the log throttle, property
// questions, symbol lists and chain record sets.

#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStringUtils.h>
#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/ChainInfo.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using nvldata::CValue;
using plexaro::testing::LogCapture;
using Strings = std::list<std::string>;

struct Model {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    nvldata::CRecordSet& rs = handler.RecordSets().Add("RS");
    nvldata::CFieldDef& text = rs.FieldDefs().Add("TEXT");
    nvldata::CFieldDef& fixed = rs.FieldDefs().Add("FIXED");
    nvldata::CRecord& record = rs.Records().Add("R");

    Model() {
        rs.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
        fixed.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Length, 5, true);
        fixed.Properties().SetPropertyBool(nvldata::CFieldDef::prop_PadToLength, true, true);
    }
    nvldata::CField& Field(const char* name) { return record.GetField(name); }
    std::list<std::string> Names() const {
        std::list<std::string> out;
        rs.Records().ForEachItem([&](const nvldata::CRecord& r) { out.push_back(r.GetName()); });
        out.sort();
        return out;
    }
};

TEST(HandlerHelpersTest, SettersStoreUtf8WithTheOriginalForm) {
    Model m;
    struct Case {
        const char* what;
        std::function<const CValue&(nvldata::CField&)> set;
        std::string stored;
        CValue::EOrigReprHint hint;
    };
    const Case cases[] = {
        {"utf8 ascii",
         [](auto& f) -> const CValue& { return nvlhand::SetFieldStringUTF8(f, 0, "abc"); }, "abc",
         CValue::orh_ASCII},
        {"utf8 other",
         [](auto& f) -> const CValue& { return nvlhand::SetFieldStringUTF8(f, 0, "\xc3\xa9"); },
         "\xc3\xa9", CValue::orh_Unicode},
        {"ansi ascii any page",
         [](auto& f) -> const CValue& { return nvlhand::SetFieldStringANSI(f, "abc", 1251); },
         "abc", CValue::orh_ASCII},
        {"ansi 1252",
         [](auto& f) -> const CValue& { return nvlhand::SetFieldStringANSI(f, "\xe9\x80", 1252); },
         "\xc3\xa9\xe2\x82\xac", CValue::orh_Unicode},
        {"kobs ascii",
         [](auto& f) -> const CValue& { return nvlhand::SetFieldStringKOBS(f, "x y"); }, "x y",
         CValue::orh_ASCII},
    };
    for (const Case& c : cases) {
        const CValue& v = c.set(m.Field("TEXT"));
        EXPECT_EQ(m.Field("TEXT").GetValueString(0), c.stored) << c.what;
        EXPECT_EQ(v.GetOrigReprHint(), c.hint) << c.what;
    }
    // KOBS Latin-set text comes back as UTF-8 with the KOBS hint.
    std::string kobs = "\xc3\xa9";
    nvlhand::GetFieldStringFlattenedToKOBS(kobs);
    ASSERT_FALSE(kobs.empty());
    EXPECT_NE(kobs, "\xc3\xa9");
    nvlhand::SetFieldStringKOBS(m.Field("TEXT"), kobs);
    EXPECT_EQ(m.Field("TEXT").GetValueString(0), "\xc3\xa9");
    EXPECT_EQ(static_cast<int>(m.Field("TEXT").GetValue(0).GetOrigReprHint()), 48);

    nvlhand::SetFieldStringUTF8(m.Field("TEXT"), 1, "hello");
    nvlhand::SetFieldPartialUTF8(m.Field("TEXT"), 1, "J", 0, 0);
    EXPECT_EQ(m.Field("TEXT").GetValueString(1), "Jello");
}

TEST(HandlerHelpersTest, FlattenersUseTheReplacementCharacter) {
    LogCapture log;
    struct Case {
        std::string in, ansi, ascii;
    };
    const Case cases[] = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xe9 \x80", "caf# #"},
        {"\xe4\xb8\xad", "#", "#"},  // not in CP1252
    };
    nvlhand::SetReplacementCharacter('#');
    for (const Case& c : cases) {
        std::string ansi = c.in, ascii = c.in;
        nvlhand::GetFieldStringFlattenedToANSI(ansi);
        nvlhand::GetFieldStringFlattenedToASCII(ascii);
        EXPECT_EQ(ansi, c.ansi) << c.in;
        EXPECT_EQ(ascii, c.ascii) << c.in;
    }
    nvlhand::SetReplacementCharacter('?');
    EXPECT_GE(log.Count(btl::LOG_LEVEL_WARN, "A number of unsupported characters"), 1);
}

TEST(HandlerHelpersTest, RegistryNamesTheReplacementCharacterAndCodePage) {
    plexaro::testing::TempInstallation inst;
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlersBaseRegKey(), true,
                                true);
        key.WriteString("*x", nvlconst::GetHandlerRegValueReplacementCharacter());
        key.WriteDWORD(1251, "AnsiCodePage");
    }
    nvlhand::LoadTextSettingsFromRegistry();
    std::string text = "\xd0\x96 \xc3\xa9";  // Cyrillic Zhe, e acute
    nvlhand::GetFieldStringFlattenedToANSI(text);
    EXPECT_EQ(text, "\xc6 *");
    nvlhand::SetReplacementCharacter('?');
    btl::SetAnsiCodePage(1252);
}

TEST(HandlerHelpersTest, FieldFlatteningFitsOnlyNonAsciiValues) {
    Model m;
    nvlhand::SetFieldStringUTF8(m.Field("FIXED"), 0, "abc");
    std::string out;
    nvlhand::GetFieldStringFlattenedToASCII(out, m.Field("FIXED"), 0);
    EXPECT_EQ(out, m.Field("FIXED").GetValueString(0));  // stored as ASCII: as it stands

    nvlhand::SetFieldStringUTF8(m.Field("FIXED"), 0, "\xc3\xa9t\xc3\xa9 long");
    nvlhand::GetFieldStringFlattenedToANSI(out, m.Field("FIXED"), 0);
    EXPECT_EQ(out, "\xe9t\xe9 l");
    nvlhand::SetFieldStringUTF8(m.Field("FIXED"), 0, "\xc3\xa9");
    nvlhand::GetFieldStringFlattenedToASCII(out, m.Field("FIXED"), 0);
    EXPECT_EQ(out, "?    ");
    nvlhand::SetFieldStringUTF8(m.Field("TEXT"), 0, "\xc3\xa9");
    nvlhand::GetFieldStringFlattenedToANSI(out, m.Field("TEXT"), 0);
    EXPECT_EQ(out, "\xe9");
}

TEST(HandlerHelpersTest, ThrottleLetsTenThroughThenQuietForTenMinutes) {
    LogCapture log;
    nvlhand::impl::CLogThrottle throttle("test lines");
    int passed = 0;
    for (int i = 0; i < 11; ++i) passed += throttle.ShouldLog(1000);
    EXPECT_EQ(passed, 10);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_WARN, "Suppressing logging of test lines for 10 minutes"),
              1);
    EXPECT_FALSE(throttle.ShouldLog(1599));
    EXPECT_TRUE(throttle.ShouldLog(1600));
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(throttle.ShouldLog(1601));
    EXPECT_FALSE(throttle.ShouldLog(1601));
}

TEST(HandlerHelpersTest, SpecifiedPropertiesFollowTheirGroups) {
    nvlcfg::CConfig config;
    nvlcfg::CHandler& h = config.Handlers().Add("H");
    using CH = nvlcfg::CHandler;
    using CR = nvlcfg::CRecordSet;
    EXPECT_FALSE(nvlhand::IsHandlerSpecified(h, CH::Class));
    h.Properties().SetPropertyLong(CH::rt_Type, 1, false);
    h.Properties().SetPropertyString(CH::Class, "C", false);
    h.Properties().SetPropertyString(CH::PrivCfg, "", false);
    EXPECT_TRUE(nvlhand::IsHandlerSpecified(h, CH::Class));
    EXPECT_FALSE(nvlhand::IsHandlerSpecified(h, CH::ChainImport));

    CR& rs = h.RecordSets().Add("RS");
    rs.Properties().SetPropertyBool(CR::PageBased, false, false);
    rs.Properties().SetPropertyBool(CR::DynRecdBased, false, false);
    rs.Properties().SetPropertyString(CR::PrivCfg, "", false);
    for (unsigned id : {CR::PageType, CR::rt_PageWidth, CR::rt_PageHeight})
        rs.Properties().SetPropertyLong(id, 1, false);
    EXPECT_TRUE(nvlhand::IsRecordSetSpecified(rs, CR::PageBased));
    EXPECT_FALSE(nvlhand::IsRecordSetSpecified(rs, CR::PageType));  // not page based
    EXPECT_FALSE(nvlhand::IsRecordSetSpecified(rs, CR::MaxDynRecs));

    Model m;
    EXPECT_FALSE(nvlhand::IsRecordSetSpecified(m.rs, nvldata::CRecordSet::prop_PageBased));
}

TEST(HandlerHelpersTest, SymbolListKeepsWithinTheLimit) {
    LogCapture log;
    Model m;
    m.rs.Properties().SetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords, 3, true);
    nvlhand::UpdateSymbolListRecordSet(m.rs, {"R", "nothing"}, {"A", "B", "B", "C", "D"});
    EXPECT_EQ(m.Names(), Strings({"A", "B", "C"}));
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "1 records could not be added to record set [RS] as the maximum "
                        "configured number of dynamic records (3) has been reached."),
              1);
    nvlhand::UpdateSymbolListRecordSet(m.rs, {"A"}, {"D"});
    EXPECT_EQ(m.Names(), Strings({"B", "C", "D"}));
}

TEST(HandlerHelpersTest, ChainResyncAddsDropsAndNumbers) {
    LogCapture log;
    Model m;
    for (const char* f : {"DYN_REC_INDEX", "ABSOLUTE_PAGE", "ABSOLUTE_ROW"})
        m.rs.FieldDefs().Add(f);
    nvlhand::ChainConfig config;
    config.populateDynRecIndex = true;
    nvlhand::CChainInfo info;
    nvlhand::ResyncChainRecordSet(m.rs, {"A", "B", "A"}, &config, &info);
    EXPECT_EQ(m.Names(), Strings({"A", "B"}));
    auto index = [&](const char* r, const char* f = "DYN_REC_INDEX") {
        return m.rs.Records().GetByName(r).GetField(f).GetValue(1).GetRawString();
    };
    EXPECT_EQ(index("A"), "3");
    EXPECT_EQ(index("B"), "2");
    EXPECT_EQ(info.GetNRecords(), 3u);
    EXPECT_EQ(info.GetNDuplicateRecords(), 1u);
    EXPECT_EQ(info.GetNAddRecords(), 2u);
    EXPECT_EQ(info.GetNDropRecords(), 1u);  // R
    EXPECT_TRUE(info.IsDuplicateEntry());
    EXPECT_EQ(info.GetCStatus(), nvlhand::CChainInfo::eWarning);

    std::list<std::string> chain;
    for (int i = 1; i <= 11; ++i) chain.push_back("N" + std::to_string(i));
    config.firstPage = 1;
    nvlhand::ResyncChainRecordSet(m.rs, chain, &config, nullptr);
    EXPECT_EQ(index("N11", "ABSOLUTE_PAGE"), "2");
    EXPECT_EQ(index("N11", "ABSOLUTE_ROW"), "1");
    EXPECT_EQ(index("N10", "ABSOLUTE_PAGE"), "1");
    EXPECT_EQ(index("N10", "ABSOLUTE_ROW"), "10");

    m.rs.Properties().SetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords, 11, true);
    nvlhand::CChainInfo full;
    nvlhand::ResyncChainRecordSet(
        m.rs,
        [&] {
            auto c = chain;
            c.push_back("X");
            return c;
        }(),
        &config, &full);
    EXPECT_EQ(m.rs.Records().FindByName("X"), nullptr);
    EXPECT_TRUE(full.IsOtherError());
}

}  // namespace
