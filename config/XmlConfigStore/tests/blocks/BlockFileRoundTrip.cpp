#include "BlockFileRoundTrip.h"

#include <PlexaroCore/Config.h>

#include <list>
#include <memory>

#include "XmlConfigStore/XmlConfigStore.h"

namespace blocktest {

namespace {

using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

void BuildItems(nvlcfg::CConfig& config) {
    H& handler = config.Handlers().Add("H");
    handler.Properties().SetPropertyString(H::Class, "QvbIn", true);
    handler.Properties().SetPropertyBool(H::DelayedPageImages, false, true);
    RS& recordSet = handler.RecordSets().Add("RS");
    auto& p = recordSet.Properties();
    p.SetPropertyBool(RS::PageBased, true, true);
    p.SetPropertyBool(RS::DynRecdBased, false, true);
    p.SetPropertyBool(RS::DynFldBased, false, true);
    p.SetPropertyBool(RS::DynamicPage, false, true);
    p.SetPropertyBool(RS::PageBuildBased, true, true);
    p.SetPropertyLong(RS::PageType, 0, true);
    recordSet.Records().Add("R");
}

template <class PropertySet>
std::string Text(const PropertySet& properties, unsigned propertyId) {
    return properties.IsPropertyNull(propertyId) ? std::string()
                                                 : properties.GetPropertyString(propertyId);
}

}  // namespace

std::string CBlockFileRoundTrip::StoreAndReload(CPrivateProperty& block, Level level,
                                                unsigned propertyId) {
    nvlcfg::CConfig config;
    BuildItems(config);
    H& handler = config.Handlers().GetByName("H");
    RS& recordSet = handler.RecordSets().GetByName("RS");
    CPrivatePropertyXML converter;
    if (level == Level::Handler)
        converter.PrivatePropertytoXmlConfigStore(&block, &handler, propertyId);
    else if (level == Level::RecordSet)
        converter.PrivatePropertytoXmlConfigStore(&block, &recordSet, propertyId);
    else
        converter.PrivatePropertytoXmlConfigStore(&block, &recordSet.Records().GetByName("R"),
                                                  propertyId);

    const std::string path = m_install.Path("config/blocks.xml").string();
    CXmlConfigStore store;
    EXPECT_TRUE(store.ConfigtoXML(config, path, &m_lookup));
    m_loaded = std::make_unique<nvlcfg::CConfig>();
    std::list<std::string> messages;
    EXPECT_TRUE(store.XMLtoConfig(*m_loaded, path, messages, &m_lookup));
    EXPECT_TRUE(messages.empty());

    if (level == Level::Handler) return Text(Handler()->Properties(), propertyId);
    if (level == Level::RecordSet) return Text(RecordSet()->Properties(), propertyId);
    return Text(RecordSet()->Records().GetByName("R").Properties(), propertyId);
}

const nvlcfg::CHandler* CBlockFileRoundTrip::Handler() const {
    return &m_loaded->Handlers().GetByName("H");
}

const nvlcfg::CRecordSet* CBlockFileRoundTrip::RecordSet() const {
    return &Handler()->RecordSets().GetByName("RS");
}

}  // namespace blocktest
