#include "TestConfig.h"

#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/XmlConfigStore.h>

#include "HCDLookupImpl.h"

namespace cfgsrvtest {

using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

// Two output handlers, one with a page-based record set fed by the input handler.
namespace {

H& AddHandler(nvlcfg::CConfig& config, const std::string& name, const char* className) {
    H& handler = config.Handlers().Add(name);
    handler.Properties().SetString(H::Class, className, false);
    handler.Properties().SetString(H::PrivCfg, "<property name=\"Mode\" value=\"1\"/>", false);
    return handler;
}

RS& AddRecordSet(H& handler, const std::string& name) {
    RS& recordSet = handler.RecordSets().Add(name);
    recordSet.Properties().SetString(RS::PrivCfg, "<property name=\"Mode\" value=\"1\"/>", false);
    recordSet.Properties().SetBool(RS::PageBased, false, false);
    recordSet.Properties().SetBool(RS::DynRecdBased, false, false);
    return recordSet;
}

}  // namespace

void BuildConfig(nvlcfg::CConfig& config) {
    H& in = AddHandler(config, "InB", "TESTI");
    RS& quotes = AddRecordSet(in, "Quotes");
    quotes.Fields().Add("BID").Properties().SetInt(nvlcfg::CField::Length, 10, false);
    quotes.Records().Add("EUR=");
    H& out = AddHandler(config, "OutA", "TESTO");
    RS& pages = AddRecordSet(out, "Pages");
    pages.Properties().SetBool(RS::PageBased, true, false);
    pages.Properties().SetInt(RS::PageType, 2, false);
    nvlcfg::CSource& source = pages.Sources().Add("S1");
    source.Properties().SetString(nvlcfg::CSource::Handler, "InB", false);
    source.Properties().SetString(nvlcfg::CSource::RecordSet, "Quotes", false);
    nvlcfg::CField& bid = pages.Fields().Add("BID");
    bid.Properties().SetInt(nvlcfg::CField::Length, 10, false);
    bid.Properties().SetString(nvlcfg::CField::Source, "S1", false);
    bid.Properties().SetString(nvlcfg::CField::SourceField, "BID", false);
    bid.Properties().SetInt(nvlcfg::CField::Row, 1, false);
    bid.Properties().SetInt(nvlcfg::CField::Col, 1, false);
    nvlcfg::CRecord& record = pages.Records().Add("P1");
    record.SourceMappings().Add("S1").Properties().SetString(nvlcfg::CSourceMapping::Record,
                                                             "EUR=", false);
    AddHandler(config, "OutC", "TESTO");
}

bool WriteActiveFile(const std::string& path) {
    nvlcfg::CConfig config;
    BuildConfig(config);
    CHCDLookupImpl lookup;
    return CXmlConfigStore().ConfigtoXML(config, path, &lookup);
}

}  // namespace cfgsrvtest
