#include <ConfigModelKit/ConfigModelHelpers.h>

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <XmlConfigStore/PrivateProperty.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <gtest/gtest.h>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

TEST(HelpersTest, HandlerClassificationByTypeWord) {
    struct Case {
        std::int32_t type;  // 0: null
        bool input, output, managed, inOrVa, outOrVa;
    } cases[] = {
        {0, false, false, false, false, false},      {0x1, true, false, false, true, false},
        {0x3, true, true, false, true, true},        {0x4, false, false, false, true, true},
        {0x20000, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        nvlcfg::CConfig config;
        const H& h = AddHandler(config, "H", "TIN", c.type);
        EXPECT_EQ(IsInputHandler(h), c.input) << c.type;
        EXPECT_EQ(IsOutputHandler(h), c.output) << c.type;
        EXPECT_EQ(IsManagedProcess(h), c.managed) << c.type;
        EXPECT_EQ(IsInputOrValueAddedHandler(h), c.inOrVa) << c.type;
        EXPECT_EQ(IsOutputOrValueAddedHandler(h), c.outOrVa) << c.type;
    }
}

TEST(HelpersTest, RecordSetClassificationReadsNullAsFalse) {
    nvlcfg::CConfig config;
    RS& rs = config.Handlers().Add("H").RecordSets().Add("R");
    EXPECT_FALSE(IsPageBased(rs));
    EXPECT_FALSE(IsNormalDynamicRecordBased(rs));
    rs.Properties().SetBool(RS::DynRecdBased, true, false);
    EXPECT_TRUE(IsNormalDynamicRecordBased(rs));
    rs.Properties().SetBool(RS::DynFldBased, true, false);
    EXPECT_FALSE(IsNormalDynamicRecordBased(rs));
    rs.Properties().SetBool(RS::DynamicPage, true, false);
    EXPECT_TRUE(IsDynamicPageBased(rs));
}

TEST(HelpersTest, InputResolution) {
    nvlcfg::CConfig config;
    BuildPair(config);
    const RS& p = config.Handlers().GetByName("OUT").RecordSets().GetByName("P");
    const S& s1 = p.Sources().GetByName("S1");
    EXPECT_EQ(GetInputRecordSet(config, s1),
              config.Handlers().GetByName("IN").RecordSets().FindByName("Q"));
    EXPECT_EQ(
        GetInputRecord(config, s1, p.Records().GetByName("Y1").SourceMappings().GetByName("S1"))
            ->GetName(),
        "X1");
    EXPECT_EQ(GetInputField(config, s1, p.Fields().GetByName("BID")), nullptr);  // SourceField null
    S& dangling = AddSource(const_cast<RS&>(p), "S2", "NOPE", "Q");
    EXPECT_EQ(GetInputRecordSet(config, dangling), nullptr);
}

TEST(HelpersTest, PrivateBlocks) {
    nvlcfg::CConfig config;
    H& h = AddHandler(config, "H", "TIN", 0x1);
    RS& rs = AddRecordSet(h, "R");
    R& r = AddRecord(rs, "X");
    CPrivatePropertyXML schema;
    CPrivateProperty bag("PrivCfg");
    EXPECT_TRUE(GetHandlerProperty(h, H::OutputGate, schema, bag));   // null: empty bag
    EXPECT_FALSE(GetRecordProperty(r, R::PageBuilder, schema, bag));  // null record block
    rs.Properties().SetString(RS::OutputControl, "<not xml", false);
    EXPECT_FALSE(GetRecordSetProperty(rs, RS::OutputControl, schema, bag));
}

TEST(HelpersTest, SetHandlerTypesFromTheLoadedClasses) {
    btl::InitializeLoggingDir("", false, "", true, true);
    nvlcfg::CConfig config;
    AddHandler(config, "A", "TIN", 0);
    AddHandler(config, "B", "UNKNOWN", 0);
    AddHandler(config, "C", "TOUT", 0);
    AddHandler(config, "D", "UNKNOWN", 0x7);
    EXPECT_FALSE(SetHandlerTypes(&config));
    EXPECT_EQ(config.Handlers().GetByName("A").Properties().GetInt(H::rt_Type), 0x00100061);
    EXPECT_TRUE(config.Handlers().GetByName("B").Properties().IsNull(H::rt_Type));
    EXPECT_EQ(config.Handlers().GetByName("C").Properties().GetInt(H::rt_Type), 0x04000862);
    EXPECT_TRUE(SetHandlerType(&config.Handlers().GetByName("D")));
    EXPECT_FALSE(SetHandlerType(nullptr));
    EXPECT_FALSE(SetHandlerTypes(nullptr));
    btl::ShutdownLogging();
}

TEST(HelpersTest, CopyConfigurationWithAndWithoutRuntimeProperties) {
    btl::InitializeLoggingDir("", false, "", true, true);
    nvlcfg::CConfig source;
    BuildPair(source);
    nvlcfg::CConfig withRuntime;
    EXPECT_TRUE(CopyConfiguration(&source, &withRuntime, true));
    EXPECT_EQ(Dump(withRuntime), Dump(source));
    nvlcfg::CConfig without;
    EXPECT_TRUE(CopyConfiguration(&source, &without, false));
    EXPECT_TRUE(without.Handlers().GetByName("IN").Properties().IsNull(H::rt_Type));
    EXPECT_EQ(without.Handlers().GetByName("IN").Properties().GetString(H::Class), "TIN");
    // A target that already holds a handler of that name: the copy stops and says so.
    nvlcfg::CConfig clash;
    AddHandler(clash, "IN", "TIN", 0x1);
    EXPECT_FALSE(CopyConfiguration(&source, &clash, true));
    EXPECT_EQ(clash.Handlers().size(), 1u);
    btl::ShutdownLogging();
}

TEST(HelpersTest, DeferredDeletionDestroysParkedItemsOnce) {
    nvlcfg::CConfig config;
    config.EnableDeferredDeletion(true);
    BuildPair(config);
    RS& p = config.Handlers().GetByName("OUT").RecordSets().GetByName("P");
    AddRecord(p, "Y2");
    p.Records().Remove("Y2");
    config.Handlers().GetByName("IN").RecordSets().Remove("Q");
    AddMapping(p.Records().GetByName("Y1"), "S2", "X1");
    p.Records().GetByName("Y1").SourceMappings().Remove("S2");
    EXPECT_EQ(p.Records().GetRemovedCount(), 1u);
    EXPECT_EQ(config.Handlers().GetByName("IN").RecordSets().GetRemovedCount(), 1u);
    EXPECT_EQ(p.Records().GetByName("Y1").SourceMappings().GetRemovedCount(), 1u);

    DoDeferredDeletion(&config);
    EXPECT_EQ(p.Records().GetRemovedCount(), 0u);
    EXPECT_EQ(config.Handlers().GetByName("IN").RecordSets().GetRemovedCount(), 0u);
    EXPECT_EQ(p.Records().GetByName("Y1").SourceMappings().GetRemovedCount(), 0u);
    DoDeferredDeletion(&config);
    DoDeferredDeletion(nullptr);
    EXPECT_EQ(p.Records().GetCount(), 1u);
}

}  // namespace
