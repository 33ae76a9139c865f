#include "StoreTestSupport.h"

#include <PlexaroCore/ConfigItems.h>

#include "XmlConfigStore/PrivateProperty.h"

namespace xmlstoretest {

namespace {

template <class Item>
void DumpItem(std::string& out, const std::string& path, const Item& item) {
    out += path;
    const auto& props = item.Properties();
    for (unsigned id = 0; id < props.GetPropertyCount(); ++id) {
        const nvlcmn::PropType type = props.GetPropertyType(id);
        if (type == nvlcmn::PT_Undefined || props.IsPropertyNull(id)) continue;
        out += " " + std::to_string(id) + "=";
        switch (type) {
            case nvlcmn::PT_Long:
                out += std::to_string(props.GetPropertyLong(id));
                break;
            case nvlcmn::PT_Bool:
                out += props.GetPropertyBool(id) ? "T" : "F";
                break;
            case nvlcmn::PT_String:
            case nvlcmn::PT_XmlString:
                out += "[" + props.GetPropertyString(id) + "]";
                break;
            default:
                out += "?";
        }
    }
    out += "\n";
}

}  // namespace

std::string Dump(const nvlcfg::CConfig& config) {
    std::string out;
    for (const nvlcfg::CHandler& h : config.Handlers()) {
        DumpItem(out, "H " + h.GetName(), h);
        for (const nvlcfg::CRecordSet& rs : h.RecordSets()) {
            const std::string path = h.GetName() + "/" + rs.GetName();
            DumpItem(out, "RS " + path, rs);
            for (const nvlcfg::CSource& s : rs.Sources())
                DumpItem(out, "S " + path + "/" + s.GetName(), s);
            for (const nvlcfg::CField& f : rs.Fields())
                DumpItem(out, "F " + path + "/" + f.GetName(), f);
            for (const nvlcfg::CRecord& r : rs.Records()) {
                DumpItem(out, "R " + path + "/" + r.GetName(), r);
                for (const nvlcfg::CSourceMapping& m : r.SourceMappings())
                    DumpItem(out, "M " + path + "/" + r.GetName() + "/" + m.GetName(), m);
            }
        }
    }
    return out;
}

void BuildRichConfig(nvlcfg::CConfig& config) {
    using H = nvlcfg::CHandler;
    using RS = nvlcfg::CRecordSet;
    using F = nvlcfg::CField;

    CPrivateProperty gate("outputgate");
    gate.SetValueToProperty("Enabled", true);
    gate.AddProperty("EnableGateAt").SetValueToProperty("Days", std::vector<int>{1, 2, 3});
    gate.GetProperty("EnableGateAt")->SetValueToProperty("Hour", 8);
    CPrivateProperty privCfg("handlerprops");
    privCfg.SetValueToProperty("Host", "feed.example&amp;co");
    privCfg.SetValueToProperty("Ports", std::vector<std::string>{"7001", "", "7003"});

    H& out = config.Handlers().Add("Contrib Out");
    auto& hp = out.Properties();
    hp.SetPropertyString(H::Class, "TcpOut", true);
    hp.SetPropertyString(H::Comment, "line one\nline\ttwo\r\nthree \"q\" <&> caf\xe9", true);
    hp.SetPropertyString(H::Partition, "P1", true);
    hp.SetPropertyLong(H::Filtering, 3, true);
    hp.SetPropertyBool(H::DelayedPageImages, true, true);
    hp.SetPropertyString(H::PrivCfg, privCfg.toXML(), true);
    hp.SetPropertyString(H::OutputGate, gate.toXML(), true);
    hp.SetPropertyString(H::FullTick, "<property name=\"Enabled\" value=\"false\"/>", true);

    RS& pages = out.RecordSets().Add("Pages.Main");
    auto& pp = pages.Properties();
    pp.SetPropertyBool(RS::PageBased, true, true);
    pp.SetPropertyBool(RS::DynRecdBased, false, true);
    pp.SetPropertyBool(RS::DynFldBased, false, true);
    pp.SetPropertyBool(RS::DynamicPage, true, true);
    pp.SetPropertyBool(RS::PageBuildBased, false, true);
    pp.SetPropertyLong(RS::PageType, 1, true);
    pp.SetPropertyLong(RS::Filtering, 2, true);
    pp.SetPropertyString(RS::Comment, "pages", true);
    pp.SetPropertyString(RS::PageStripping, "<property name=\"Rows\" value=\"25\"/>", true);
    pp.SetPropertyString(RS::OutputGate, gate.toXML(), true);
    nvlcfg::CSource& src = pages.Sources().Add("In1");
    src.Properties().SetPropertyString(nvlcfg::CSource::Handler, "Feed In", true);
    src.Properties().SetPropertyString(nvlcfg::CSource::RecordSet, "Quotes", true);
    src.Properties().SetPropertyString(nvlcfg::CSource::Comment, "main feed", true);
    nvlcfg::CSource& src2 = pages.Sources().Add("In2");
    src2.Properties().SetPropertyString(nvlcfg::CSource::Handler, "", true);
    src2.Properties().SetPropertyString(nvlcfg::CSource::RecordSet, "", true);
    for (const char* name : {"BID", "ASK"}) {
        F& f = pages.Fields().Add(name);
        auto& fp = f.Properties();
        fp.SetPropertyLong(F::Length, 12, true);
        fp.SetPropertyLong(F::Row, 3, true);
        fp.SetPropertyLong(F::Col, 40, true);
        fp.SetPropertyString(F::Source, "In1", true);
        fp.SetPropertyString(F::SourceField, name, true);
        fp.SetPropertyBool(F::Calculated, false, true);
        fp.SetPropertyBool(F::Contributed, name[0] == 'B', true);
        fp.SetPropertyString(F::DerivedSchedule, "Field", true);
        fp.SetPropertyString(F::FormattingStyle, "0.0000", true);
        fp.SetPropertyString(F::Alignment, "R&L", true);
        fp.SetPropertyLong(F::ScaleFactor, -2, true);
        fp.SetPropertyLong(F::HistorySize, 5, true);
        fp.SetPropertyString(F::MappedFormat, "Map1", true);
        fp.SetPropertyString(F::Comment, "price", true);
    }
    F& mid = pages.Fields().Add("MID");
    mid.Properties().SetPropertyLong(F::Length, 10, true);
    mid.Properties().SetPropertyBool(F::Calculated, true, true);
    mid.Properties().SetPropertyBool(F::Contributed, true, true);
    mid.Properties().SetPropertyString(F::DerivedSchedule, "Timer", true);
    mid.Properties().SetPropertyString(F::Formula, "(BID+ASK)/2", true);
    nvlcfg::CRecord& page1 = pages.Records().Add("PAGE1");
    page1.Properties().SetPropertyString(nvlcfg::CRecord::Comment, "first", true);
    page1.Properties().SetPropertyString(nvlcfg::CRecord::StaticText,
                                         "<property name=\"Row1\" value=\"HEADER\"/>", true);
    page1.Properties().SetPropertyString(
        nvlcfg::CRecord::PageBuilder,
        "<property name=\"Areas\">\n\t<value>a</value>\n\t<value>b</value>\n</property>", true);
    page1.SourceMappings().Add("In1").Properties().SetPropertyString(nvlcfg::CSourceMapping::Record,
                                                                     "EUR=", true);
    page1.SourceMappings().Add("In2").Properties().SetPropertyString(nvlcfg::CSourceMapping::Record,
                                                                     "", true);
    pages.Records().Add("PAGE2");

    RS& build = out.RecordSets().Add("Built");
    auto& bp = build.Properties();
    bp.SetPropertyBool(RS::PageBased, false, true);
    bp.SetPropertyBool(RS::DynRecdBased, false, true);
    bp.SetPropertyBool(RS::DynFldBased, false, true);
    bp.SetPropertyBool(RS::DynamicPage, false, true);
    bp.SetPropertyBool(RS::PageBuildBased, true, true);
    bp.SetPropertyLong(RS::PageType, -1, true);
    bp.SetPropertyString(RS::PageBuildCfg, "<property name=\"Width\" value=\"80\"/>", true);

    H& in = config.Handlers().Add("Feed In");
    in.Properties().SetPropertyString(H::Class, "QvbIn", true);
    in.Properties().SetPropertyBool(H::DelayedPageImages, false, true);
    RS& quotes = in.RecordSets().Add("Quotes");
    auto& qp = quotes.Properties();
    qp.SetPropertyBool(RS::PageBased, false, true);
    qp.SetPropertyBool(RS::DynRecdBased, true, true);
    qp.SetPropertyBool(RS::DynFldBased, true, true);
    qp.SetPropertyBool(RS::DynamicPage, false, true);
    qp.SetPropertyBool(RS::PageBuildBased, false, true);
    qp.SetPropertyLong(RS::MaxDynRecs, 5000, true);
    qp.SetPropertyString(RS::PrivCfg, "<property name=\"Mode\" value=\"fast\"/>", true);
    F& bid = quotes.Fields().Add("BID");
    bid.Properties().SetPropertyLong(F::Length, 8, true);
    bid.Properties().SetPropertyBool(F::Calculated, false, true);
    bid.Properties().SetPropertyBool(F::Contributed, true, true);
    bid.Properties().SetPropertyString(F::DerivedSchedule, "Field", true);

    H& other = config.Handlers().Add("Zed");
    other.Properties().SetPropertyString(H::Class, "Feed&Co", true);
    other.Properties().SetPropertyBool(H::DelayedPageImages, false, true);
}

}  // namespace xmlstoretest
