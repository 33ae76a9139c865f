// Configuration property auditing: value texts of every property form and the change values
// each item class adds for its audited properties.

#include <PlexaroCore/Config.h>

#include <gtest/gtest.h>

namespace {

using namespace nvlcfg;

struct RecordingItem : IAuditConfigChangeItem {
    void SetIdentification(const std::string&, const std::string&, EConfigChangeItemType) override {
    }
    void AddChangeValue(const std::string& name, const std::string& newValue,
                        const std::string& oldValue) override {
        values.push_back(name + "=" + newValue + "|" + oldValue);
    }
    void AddChangeValueSet(const AuditNameValueList& oldValues,
                           const AuditNameValueList& newValues) override {
        std::string line = "set";
        for (const auto& [n, v] : oldValues) line += " old:" + n + "=" + v;
        for (const auto& [n, v] : newValues) line += " new:" + n + "=" + v;
        values.push_back(line);
    }
    void AddAuditValue(const std::string&) override {}
    void EndChangeItem() override {}
    std::vector<std::string> values;
};

// Audits every edit during its notification, as the audit watcher does.
struct Auditor : IConfigChange {
    void OnHandlerEdit(const CHandler& h, CHandler::PropIds id) override {
        h.AuditPropertyChange(id, &item, loader);
    }
    void OnRecordSetEdit(const CHandler&, const CRecordSet& rs, CRecordSet::PropIds id) override {
        rs.AuditPropertyChange(id, &item, loader);
    }
    void OnFieldEdit(const CHandler&, const CRecordSet&, const CField& f,
                     CField::PropIds id) override {
        f.AuditPropertyChange(id, &item, loader);
    }
    void OnSourceEdit(const CHandler&, const CRecordSet&, const CSource& s,
                      CSource::PropIds id) override {
        s.AuditPropertyChange(id, &item, loader);
    }
    void OnRecordEdit(const CHandler&, const CRecordSet&, const CRecord& r,
                      CRecord::PropIds id) override {
        r.AuditPropertyChange(id, &item, loader);
    }
    RecordingItem item;
    IConfigItemPrivateDataLoader* loader = nullptr;
};

// Reads "a=1;b=2" as pairs; fails on the text "bad" and records the handler class.
struct PairLoader : IConfigItemPrivateDataLoader {
    bool LoadPrivateData(std::list<std::pair<std::string, std::string>>& out,
                         const std::string& xml, const std::string& handlerClass) override {
        classes.push_back(handlerClass);
        if (xml == "bad") return false;
        std::size_t start = 0;
        while (start < xml.size()) {
            std::size_t end = xml.find(';', start);
            if (end == std::string::npos) end = xml.size();
            const std::string part = xml.substr(start, end - start);
            const std::size_t eq = part.find('=');
            out.emplace_back(part.substr(0, eq),
                             eq == std::string::npos ? "" : part.substr(eq + 1));
            start = end + 1;
        }
        return true;
    }
    std::vector<std::string> classes;
};

class ConfigAudit : public ::testing::Test {
protected:
    ConfigAudit() : h(config.Handlers().Add("H")), rs(h.RecordSets().Add("RS")) {
        config.GetChangeNotifier().Register(auditor);
    }
    ~ConfigAudit() override { config.GetChangeNotifier().Deregister(auditor); }

    CConfig config{true};
    CHandler& h;
    CRecordSet& rs;
    Auditor auditor;
};

TEST_F(ConfigAudit, EditsBecomeChangeValuesWithTheirTexts) {
    CField& f = rs.Fields().Add("F");
    CSource& s = rs.Sources().Add("S");
    CRecord& r = rs.Records().Add("R");
    f.Properties().SetPropertyLong(CField::Length, 10, true);
    f.Properties().SetPropertyLong(CField::Length, 12, true);
    h.Properties().SetPropertyBool(CHandler::DelayedPageImages, true, true);
    h.Properties().SetPropertyLong(CHandler::rt_HandId, -5, true);
    h.Properties().SetPropertyString(CHandler::VPI, "<v/>", true);
    rs.Properties().SetPropertyBool(CRecordSet::DynFldBased, true, true);     // not audited
    s.Properties().SetPropertyString(CSource::DRNameSourceField, "x", true);  // not audited
    s.Properties().SetPropertyString(CSource::Handler, "", true);
    r.Properties().SetPropertyString(CRecord::StaticText, "t", true);
    r.Properties().SetPropertyBool(CRecord::rt_Deleted, true, true);  // not audited
    rs.Properties().SetPropertyNull(CRecordSet::PageBased, true);
    h.Properties().SetPropertyString(CHandler::PrivCfg, "a=1", true);  // no loader: nothing
    const std::vector<std::string> expected = {
        "Length=10|(Null)",
        "Length=12|10",
        "DelayedPageImages=True|(Null)",
        "rt_HandId=-5|(Null)",
        "VPI=<v/>|(Null)",
        "Handler=|(Null)",
        "StaticText=t|(Null)",
        "PageBased=(Null)|(Null)",
    };
    EXPECT_EQ(expected, auditor.item.values);
}

TEST_F(ConfigAudit, PrivateXmlChangesBecomeValueSetsWhenTheLoaderReadsBoth) {
    PairLoader loader;
    auditor.loader = &loader;
    h.Properties().SetPropertyString(CHandler::Class, "TcpIn", true);
    auditor.item.values.clear();
    h.Properties().SetPropertyString(CHandler::PrivCfg, "a=1", true);
    h.Properties().SetPropertyString(CHandler::PrivCfg, "a=2;b=3", true);
    rs.Properties().SetPropertyString(CRecordSet::PrivCfg, "bad", true);
    EXPECT_EQ((std::vector<std::string>{"set old:(Null)= new:a=1", "set old:a=1 new:a=2 new:b=3"}),
              auditor.item.values);
    EXPECT_EQ("TcpIn", loader.classes.back());
}

// The value texts as the audit base gives them, for a set the test controls.
struct Probe : TConfigItemAudit<CField::PropertySet> {
    void AuditPropertyChange(unsigned int, IAuditConfigChangeItem*,
                             IConfigItemPrivateDataLoader*) const override {}
    const char* GetPropertyLabel(unsigned int) const override { return ""; }
    using TConfigItemAudit::GetPropertyPrevValueString;
    using TConfigItemAudit::GetPropertyValueString;
};

TEST_F(ConfigAudit, ValueTextsByForm) {
    CField& f = rs.Fields().Add("F");
    CField::PropertySet& set = f.Properties();
    EXPECT_EQ("(Null)", Probe::GetPropertyValueString(set, CField::Length, nvlcmn::PT_Long));
    EXPECT_EQ("(Null)", Probe::GetPropertyValueString(set, CField::rt_Handlers, nvlcmn::PT_Array));
    set.SetPropertyLong(CField::Length, -5, false);
    set.SetPropertyString(CField::Comment, "", false);
    set.SetPropertyBool(CField::Calculated, false, false);
    const std::int32_t ids[] = {3, 1};
    set.SetPropertyArray(CField::rt_Handlers, ids, 2, false);
    EXPECT_EQ("-5", Probe::GetPropertyValueString(set, CField::Length, nvlcmn::PT_Long));
    EXPECT_EQ("", Probe::GetPropertyValueString(set, CField::Comment, nvlcmn::PT_String));
    EXPECT_EQ("False", Probe::GetPropertyValueString(set, CField::Calculated, nvlcmn::PT_Bool));
    EXPECT_EQ("Invalid", Probe::GetPropertyValueString(set, CField::rt_Handlers, nvlcmn::PT_Array));
    EXPECT_THROW(Probe::GetPropertyValueString(set, CField::Length, nvlcmn::PT_Bool),
                 nvlcmn::CIncorrectPropType);
    EXPECT_THROW(Probe::GetPropertyValueString(set, 21, nvlcmn::PT_Long), nvlcmn::CUnknownPropId);

    set.SetPropertyLong(CField::Row, 7, false);
    const std::string& first = Probe::GetPropertyValueString(set, CField::Row, nvlcmn::PT_Long);
    EXPECT_EQ("7", first);
    Probe::GetPropertyValueString(set, CField::Length, nvlcmn::PT_Long);
    EXPECT_EQ("-5", first);  // the work text was overwritten by the later call
    EXPECT_EQ("(Null)", Probe::GetPropertyPrevValueString(set, nvlcmn::PT_Long));
    EXPECT_EQ("(Null)", Probe::GetPropertyPrevValueString(set, nvlcmn::PT_Long));

    CConfig plain;
    CField& other = plain.Handlers().Add("H").RecordSets().Add("RS").Fields().Add("F");
    EXPECT_THROW(Probe::GetPropertyPrevValueString(other.Properties(), nvlcmn::PT_Long),
                 nvlcmn::CPrevValueNotEnabled);
}

}  // namespace
