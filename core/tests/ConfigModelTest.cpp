// The configuration model: property tables and sets, name rules, containers, change
// notification and enumeration.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/LogRepeatLimiter.h>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "DataModelTestSupport.h"

namespace {

using namespace nvlcfg;
using nvlcfg::testing::CRecordingListener;

TEST(ConfigItems, NewItemsAreNullWithTheirLabelsAndTypes) {
    CConfig config;
    CHandler& h = config.Handlers().Add("H");
    CRecordSet& rs = h.RecordSets().Add("RS");
    CSource& src = rs.Sources().Add("S");
    CRecord& rec = rs.Records().Add("R");
    CSourceMapping& map = rec.SourceMappings().Add("M");
    CField& fld = rs.Fields().Add("F");

    for (unsigned int id = 0; id < 24; ++id) EXPECT_TRUE(h.Properties().IsPropertyNull(id));
    EXPECT_THROW(h.Properties().GetPropertyLong(CHandler::rt_Type), nvlcmn::CNullPropValue);
    EXPECT_THROW(h.Properties().IsPropertyNull(24), nvlcmn::CUnknownPropId);

    struct Case {
        const char* label;
        const char* expected;
    };
    const Case cases[] = {
        {h.GetPropertyLabel(3), "Class"},
        {h.GetPropertyLabel(12), "Undefined"},
        {h.GetPropertyLabel(24), "Undefined"},
        {h.GetPropertyLabel(23), "FullTick"},
        {rs.GetPropertyLabel(17), "rt_Handlers"},
        {rs.GetPropertyLabel(24), "Undefined"},
        {fld.GetPropertyLabel(20), "rt_OutputFormatting"},
        {rec.GetPropertyLabel(4), "PageBuilder"},
        {src.GetPropertyLabel(4), "Undefined"},
        {src.GetPropertyLabel(3), "DRNameSourceField"},
        {map.GetPropertyLabel(1), "Record"},
        {map.GetPropertyLabel(2), "Undefined"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.expected, c.label);

    EXPECT_EQ(nvlcmn::PT_String, h.Properties().GetPropertyType(CHandler::Partition));
    EXPECT_EQ(nvlcmn::PT_Long, rs.Properties().GetPropertyType(CRecordSet::Partition));
    EXPECT_EQ(nvlcmn::PT_Array, fld.Properties().GetPropertyType(CField::rt_Handlers));
    EXPECT_TRUE(fld.Properties().GetPropertyFlag(CField::rt_Deleted));
    EXPECT_FALSE(fld.Properties().GetPropertyFlag(CField::Formula));
    EXPECT_EQ(nvlcmn::PT_Undefined, h.Properties().GetPropertyType(12));
    EXPECT_TRUE(config.Properties().GetPropertyFlag(CConfig::rt_UserAdmin));
    EXPECT_EQ(nvlcmn::PT_XmlString, config.Properties().GetPropertyType(CConfig::rt_UserAdmin));
}

TEST(ConfigItems, PropertyWritesNotifyOnlyOnChange) {
    CConfig config;
    CRecordingListener listener;
    config.GetChangeNotifier().Register(listener);
    CHandler& h = config.Handlers().Add("H");
    CField& f = h.RecordSets().Add("RS").Fields().Add("F");
    listener.events.clear();

    f.Properties().SetPropertyLong(CField::Length, 10, true);
    f.Properties().ResetChangedFlags();
    f.Properties().SetPropertyLong(CField::Length, 10, true);  // equal: nothing
    EXPECT_FALSE(f.Properties().IsPropertyChanged(CField::Length));
    EXPECT_THROW(f.Properties().SetPropertyString(CField::Length, "x", true),
                 nvlcmn::CIncorrectPropType);
    h.Properties().SetPropertyString(CHandler::PrivCfg, "<x/>", true);  // text into XML slot
    config.Properties().SetPropertyString(CConfig::Comment, "c", true);
    EXPECT_EQ((std::vector<std::string>{"FieldEdit H/RS/F 1", "HandlerEdit H 4", "ConfigEdit 0"}),
              listener.events);
    config.GetChangeNotifier().Deregister(listener);
}

TEST(ConfigItems, PreviousValuesOfTheLastChange) {
    CConfig config(true);
    CHandler& h = config.Handlers().Add("H");
    struct PrevReader : IConfigChange {
        void OnHandlerEdit(const CHandler& handler, CHandler::PropIds id) override {
            if (id == CHandler::Comment && !handler.Properties().IsPrevPropertyNull()) {
                seen = handler.Properties().GetPrevPropertyString();
            }
        }
        std::string seen;
    } reader;
    config.GetChangeNotifier().Register(reader);
    h.Properties().SetPropertyString(CHandler::Comment, "first", true);
    h.Properties().SetPropertyString(CHandler::Comment, "second", true);
    EXPECT_EQ("first", reader.seen);
    EXPECT_EQ("", h.Properties().GetPrevPropertyString());
    h.Properties().SetPropertyLong(CHandler::Filtering, 3, true);
    h.Properties().SetPropertyLong(CHandler::Filtering, 4, true);
    EXPECT_EQ(3, h.Properties().GetPrevPropertyLong());
    config.GetChangeNotifier().Deregister(reader);

    CConfig plain;
    EXPECT_THROW(plain.Handlers().Add("H").Properties().GetPrevPropertyLong(),
                 nvlcmn::CPrevValueNotEnabled);
}

TEST(ConfigItems, NameRules) {
    struct Case {
        const char* kind;
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"handler", "Feed 1", true},
        {"handler", "a<b", false},
        {"handler", " lead", false},
        {"handler", "trail ", false},
        {"handler", "", false},
        {"handler", "a/b", false},
        {"handler", "q?", false},
        {"handler", "tab\tx", false},
        {"recordset", std::string(200, 'r'), true},
        {"recordset", std::string(201, 'r'), false},
        {"recordset", "a:b", false},
        {"recordset", "a|b", true},
        {"field", "a/b", true},
        {"field", "caf\xc3\xa9", false},
        {"record", "EUR=", true},
        {"source", "~", true},
    };
    for (const Case& c : cases) {
        const std::string kind = c.kind;
        bool valid = false;
        if (kind == "handler") valid = CHandler::IsValidName(c.name);
        if (kind == "recordset") valid = CRecordSet::IsValidName(c.name);
        if (kind == "field") valid = CField::IsValidName(c.name);
        if (kind == "record") valid = CRecord::IsValidName(c.name);
        if (kind == "source") valid = CSource::IsValidName(c.name);
        EXPECT_EQ(c.valid, valid) << kind << " [" << c.name << "]";
    }
    nvldata::testing::LogCapture log;
    nvldata::UnreasonablyLongNamesLimiter().Reset();
    CConfig config;
    EXPECT_NO_THROW(config.Handlers().Add(std::string(256, 'n')));
    EXPECT_NO_THROW(config.Handlers().Add(std::string(255, 'm')));
    ASSERT_EQ(1u, log.At(btl::LOG_LEVEL_ERROR).size());
    EXPECT_EQ("The name\r\n[" + std::string(256, 'n') +
                  "]\r\nexceeds the maximum reasonable length of 255. System instability may "
                  "occur.",
              log.At(btl::LOG_LEVEL_ERROR)[0]);
    nvldata::UnreasonablyLongNamesLimiter().Reset();
}

TEST(ConfigContainers, RefusedAndDuplicateAddsChangeNothing) {
    CConfig config;
    CRecordingListener listener;
    config.GetChangeNotifier().Register(listener);
    EXPECT_THROW(config.Handlers().Add("a/b"), nvlcmn::CAddRefusedException);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(0u, config.Handlers().GetCount());

    CRecordSet& rs = config.Handlers().Add("H").RecordSets().Add("RS");
    rs.Fields().Add("F");
    EXPECT_THROW(rs.Fields().Add("F"), nvlcmn::CAlreadyExistsException);
    EXPECT_THROW(rs.Records().Remove("nope"), nvlcmn::CNotFoundException);
    EXPECT_THROW(rs.Fields().Rename("F", "F"), nvlcmn::CAlreadyExistsException);
    EXPECT_EQ(1u, rs.Fields().GetCount());
    config.GetChangeNotifier().Deregister(listener);
}

TEST(ConfigContainers, RecordSetListenersHearTheirOwnAfterTheConfiguration) {
    CConfig config;
    std::vector<std::string> log;
    CRecordingListener cfg(log, "cfg:");
    CRecordingListener own(log, "rs:");
    config.GetChangeNotifier().Register(cfg);
    config.GetChangeNotifier().Register(cfg);  // held once
    CHandler& h = config.Handlers().Add("H");
    CRecordSet& rs = h.RecordSets().Add("RS");
    CRecordSet& other = h.RecordSets().Add("OTHER");
    rs.GetChangeNotifier().Register(own);
    log.clear();

    CRecord& r = rs.Records().Add("R");
    r.SourceMappings().Add("M").Properties().SetPropertyString(CSourceMapping::Record, "X", true);
    rs.Sources().Add("S");
    rs.Fields().Add("F");
    rs.Fields().Rename("F", "G");
    rs.Properties().SetPropertyBool(CRecordSet::PageBased, true, true);
    other.Fields().Add("Z");
    h.Properties().SetPropertyLong(CHandler::Filtering, 1, true);
    rs.Records().Remove("R");
    const std::vector<std::string> expected = {
        "cfg:RecordAdd H/RS/R",     "rs:RecordAdd H/RS/R",        "cfg:MappingAdd H/RS/R/M",
        "rs:MappingAdd H/RS/R/M",   "cfg:MappingEdit H/RS/R/M 1", "rs:MappingEdit H/RS/R/M 1",
        "cfg:SourceAdd H/RS/S",     "rs:SourceAdd H/RS/S",        "cfg:FieldAdd H/RS/F",
        "rs:FieldAdd H/RS/F",       "cfg:FieldRename H/RS/F->G",  "rs:FieldRename H/RS/F->G",
        "cfg:RecordSetEdit H/RS 2", "rs:RecordSetEdit H/RS 2",    "cfg:FieldAdd H/OTHER/Z",
        "cfg:HandlerEdit H 17",     "cfg:RecordRemove H/RS/R",    "rs:RecordRemove H/RS/R",
    };
    EXPECT_EQ(expected, log);
    log.clear();
    h.RecordSets().Rename("RS", "RS2");
    EXPECT_EQ(
        (std::vector<std::string>{"cfg:RecordSetRename H/RS->RS2", "rs:RecordSetRename H/RS->RS2"}),
        log);
    rs.GetChangeNotifier().Deregister(own);
    config.GetChangeNotifier().Deregister(cfg);
}

TEST(ConfigContainers, DeferredDeletionKeepsRemovedItemsReadable) {
    CConfig config;
    CRecordSet& rs = config.Handlers().Add("H").RecordSets().Add("RS");
    struct Keeper : IConfigChange {
        void OnRecordRemove(const CHandler&, const CRecordSet&, const CRecord& r) override {
            kept = &r;
        }
        const CRecord* kept = nullptr;
    } keeper;
    config.GetChangeNotifier().Register(keeper);
    rs.Records().Add("R").Properties().SetPropertyString(CRecord::Comment, "note", true);
    rs.Records().Remove("R");
    ASSERT_NE(nullptr, keeper.kept);
    EXPECT_EQ(nullptr, rs.Records().FindByName("R"));
    EXPECT_EQ("R", keeper.kept->GetName());
    EXPECT_EQ("note", keeper.kept->Properties().GetPropertyString(CRecord::Comment));
    config.GetChangeNotifier().Deregister(keeper);
}

struct EnumRecorder : IConfigEnum {
    void OnEnumHandler(const CHandler& h) override { seen.push_back("H:" + h.GetName()); }
    void OnEnumRecordSet(const CHandler&, const CRecordSet& rs) override {
        seen.push_back("RS:" + rs.GetName());
    }
    void OnEnumSource(const CHandler&, const CRecordSet&, const CSource& s) override {
        seen.push_back("S:" + s.GetName());
    }
    void OnEnumRecord(const CHandler&, const CRecordSet&, const CRecord& r) override {
        seen.push_back("R:" + r.GetName());
    }
    void OnSourceMapping(const CHandler&, const CRecordSet&, const CRecord&,
                         const CSourceMapping& m) override {
        seen.push_back("M:" + m.GetName());
    }
    void OnEnumField(const CHandler&, const CRecordSet&, const CField& f) override {
        seen.push_back("F:" + f.GetName());
    }
    std::vector<std::string> seen;
};

TEST(ConfigEnumerate, EveryScopeInNameOrder) {
    CConfig config;
    CHandler& h = config.Handlers().Add("H");
    config.Handlers().Add("G");
    CRecordSet& rs = h.RecordSets().Add("RS");
    h.RecordSets().Add("AA");
    rs.Sources().Add("S");
    rs.Fields().Add("B");
    rs.Fields().Add("A");
    CRecord& r1 = rs.Records().Add("R1");
    r1.SourceMappings().Add("M2");
    r1.SourceMappings().Add("M1");
    rs.Records().Add("R0");

    struct Case {
        CConfigEnumParams::EType type;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {CConfigEnumParams::RecordSet,
         {"RS:RS", "S:S", "F:A", "F:B", "R:R0", "R:R1", "M:M1", "M:M2"}},
        {CConfigEnumParams::Handlers, {"H:G", "H:H"}},
        {CConfigEnumParams::HandlerRecordSets, {"RS:AA", "RS:RS"}},
        {CConfigEnumParams::Handler,
         {"H:H", "RS:AA", "RS:RS", "S:S", "F:A", "F:B", "R:R0", "R:R1", "M:M1", "M:M2"}},
        {CConfigEnumParams::WholeConfig,
         {"H:G", "H:H", "RS:AA", "RS:RS", "S:S", "F:A", "F:B", "R:R0", "R:R1", "M:M1", "M:M2"}},
        {CConfigEnumParams::Records, {"R:R0", "R:R1", "M:M1", "M:M2"}},
        {CConfigEnumParams::Sources, {"S:S"}},
        {CConfigEnumParams::Fields, {"F:A", "F:B"}},
        {CConfigEnumParams::SourceMappings, {"M:M1", "M:M2"}},
        {static_cast<CConfigEnumParams::EType>(9), {}},
    };
    for (const Case& c : cases) {
        EnumRecorder recorder;
        CConfigEnumParams params(recorder);
        params.SetType(c.type);
        params.SetHandler("H");
        params.SetRecordSet("RS");
        params.SetRecord("R1");
        config.Enumerate(params);
        EXPECT_EQ(c.expected, recorder.seen) << "type " << c.type;
    }

    EnumRecorder byRef;
    CConfigEnumParams params(byRef);
    params.SetType(CConfigEnumParams::SourceMappings);
    params.SetRecord(r1);
    config.Enumerate(params);
    EXPECT_EQ((std::vector<std::string>{"M:M1", "M:M2"}), byRef.seen);

    EnumRecorder missing;
    CConfigEnumParams unknown(missing);
    unknown.SetType(CConfigEnumParams::Handler);
    unknown.SetHandler("nope");
    EXPECT_THROW(config.Enumerate(unknown), nvlcmn::CNotFoundException);
}

}  // namespace
