#include "PageModel.h"

#include <PlexaroConst/NvlConst.h>

namespace pctest {

PageModel::PageModel() {
    dataHandler = &data.Handlers().Add("H");
    dataHandler->AllocateLayer("Outgoing Data");
    dataHandler->AllocateLayer("Incoming Data");
    pages = &dataHandler->RecordSets().Add("PAGES");
    pages->Properties().SetPropertyBool(nvldata::CRecordSet::prop_PageBuildBased, true, true);
    for (int row = 1; row <= c_rows; ++row) {
        std::string name;
        nvlconst::BuildHandlerPageRowFieldName(row, name);
        nvldata::CFieldDef& def = pages->FieldDefs().Add(name);
        def.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Length, c_cols, true);
        def.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Row, row, true);
    }
    prices = &dataHandler->RecordSets().Add("PRICES");
    prices->FieldDefs().Add("NAME");
    prices->FieldDefs().Add("BID");
    prices->FieldDefs().Add("ORD");

    configHandler = &config.Handlers().Add("H");
    configPages = &configHandler->RecordSets().Add("PAGES");
    configPages->Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBuildBased, true, true);
    config.Handlers().GetByName("H").RecordSets().Add("PRICES");
    for (const char* name : {"PAGE1", "PAGE2", "PAGE3"}) {
        pages->Records().Add(name);
        configPages->Records().Add(name);
    }
}

std::string PageModel::Row(const std::string& page, int row) {
    std::string name;
    nvlconst::BuildHandlerPageRowFieldName(row, name);
    return pages->Records().GetByName(page).GetField(name).GetValue(1).GetRawString();
}

void PageModel::SetRecordSetLayout(const Layout& layout) {
    CPageBuilderLayoutProps bag;
    bag.SetConfig(layout);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, configPages, 20);
}

void PageModel::SetPageLayout(const std::string& page, const Layout& layout) {
    CPageBuilderLayoutProps bag;
    Layout copy = layout;
    copy.pagerecord = true;
    bag.SetConfig(copy);
    CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(
        &bag, &configPages->Records().GetByName(page), 4);
}

void PageModel::AddSource(const std::string& name, const std::string& text, int bid, int order) {
    nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
    nvldata::CRecord& record = prices->Records().Add(name);
    record.GetField("NAME").SetValueString(0, text, nvldata::CValue::orh_ASCII);
    record.GetField("BID").SetValueLong(0, bid);
    record.GetField("ORD").SetValueLong(0, order);
}

void PageModel::SetBid(const std::string& name, int bid) {
    nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
    prices->Records().GetByName(name).GetField("BID").SetValueLong(0, bid);
}

void PageModel::RemoveSource(const std::string& name) {
    nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
    prices->Records().Remove(name);
}

}  // namespace pctest
