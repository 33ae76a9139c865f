// Finding the configuration items behind data-model items, and forgetting the answers when the
// configuration loses or renames items.

#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>

#include <gtest/gtest.h>

#include "ConfigDecoder.h"

namespace {

using nvlhand::impl::CConfigDecoder;

// Both models built by hand, so that the data items outlive changes of the configuration.
struct Models {
    nvlcfg::CConfig config;
    nvldata::CData data{false};
    CConfigDecoder decoder{config, data};
    nvldata::CRecordSet* dataSet = nullptr;
    nvldata::CRecord* dataRecord = nullptr;
    nvldata::CRecord* dynamicRecord = nullptr;

    Models() {
        nvlcfg::CRecordSet& set = config.Handlers().Add("Out1").RecordSets().Add("Prices");
        set.Records().Add("EUR=");
        nvldata::CScopedDataXact scope(data, nvldata::CDataXactInfo::type_InitialConfig);
        nvldata::CHandler& handler = data.Handlers().Add("Out1");
        handler.AllocateLayer("Outgoing Data");
        dataSet = &handler.RecordSets().Add("Prices");
        dataRecord = &dataSet->Records().Add("EUR=");
        dynamicRecord = &dataSet->Records().Add("DYN=");
    }
    nvlcfg::CRecordSet& ConfigSet() {
        return config.Handlers().GetByName("Out1").RecordSets().GetByName("Prices");
    }
};

TEST(ConfigDecoder, FindsAndKeepsAnswers) {
    Models models;
    nvlcfg::CRecordSet* set = models.decoder.GetConfigRecordSet(*models.dataSet);
    ASSERT_EQ(&models.ConfigSet(), set);
    EXPECT_EQ(set, models.decoder.GetConfigRecordSet(*models.dataSet));
    nvlcfg::CRecord* record = models.decoder.GetConfigRecord(*models.dataRecord);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("EUR=", record->GetName());
    EXPECT_EQ(nullptr, models.decoder.GetConfigRecord(*models.dynamicRecord));
    // A dynamic record stays without a configuration record even when one of its name appears.
    models.ConfigSet().Records().Add("DYN=");
    EXPECT_EQ(nullptr, models.decoder.GetConfigRecord(*models.dynamicRecord));
}

TEST(ConfigDecoder, RemovedOrRenamedItemsAreNotAnsweredFromTheCache) {
    struct Case {
        const char* what;
        void (*change)(nvlcfg::CConfig&);
        bool setFound;
        bool recordFound;
    };
    const Case cases[] = {
        {"record removed",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("Out1").RecordSets().GetByName("Prices").Records().Remove(
                 "EUR=");
         },
         true, false},
        {"record renamed",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("Out1").RecordSets().GetByName("Prices").Records().Rename(
                 "EUR=", "GBP=");
         },
         true, false},
        {"record set removed",
         [](nvlcfg::CConfig& c) { c.Handlers().GetByName("Out1").RecordSets().Remove("Prices"); },
         false, false},
        {"record set renamed",
         [](nvlcfg::CConfig& c) {
             c.Handlers().GetByName("Out1").RecordSets().Rename("Prices", "Rates");
         },
         false, false},
        {"handler removed", [](nvlcfg::CConfig& c) { c.Handlers().Remove("Out1"); }, false, false},
    };
    for (const Case& c : cases) {
        Models models;
        ASSERT_NE(nullptr, models.decoder.GetConfigRecordSet(*models.dataSet)) << c.what;
        ASSERT_NE(nullptr, models.decoder.GetConfigRecord(*models.dataRecord)) << c.what;
        c.change(models.config);
        EXPECT_EQ(c.setFound, models.decoder.GetConfigRecordSet(*models.dataSet) != nullptr)
            << c.what;
        EXPECT_EQ(c.recordFound, models.decoder.GetConfigRecord(*models.dataRecord) != nullptr)
            << c.what;
    }
}

// The handler's page formatting property holding `binary` as the engine's configuration.
std::string PageFormattingXml(const std::string& binary) {
    CHandlerPageFormattingProps props;
    CHandlerPageFormattingProps::Config c;
    c.pfsConfigName = "test";
    c.pfsConfig = binary;
    props.SetConfig(c);
    return props.toXML();
}

TEST(ConfigDecoder, PageFormattingCopiesAreNewAndNullWithoutSettings) {
    nvlcfg::CConfig config;
    nvlcfg::CHandler& handler = config.Handlers().Add("Out1");
    EXPECT_EQ(nullptr, CConfigDecoder::GetPFSConfigDefCopy(handler));
    handler.Properties().SetPropertyString(nvlcfg::CHandler::PageFormatting,
                                           PageFormattingXml(""), false);
    EXPECT_EQ(nullptr, CConfigDecoder::GetPFSConfigDefCopy(handler));

    CPFSConfigDef original;
    original.AddPageGroupDef(
        new CPFSPageGroupDef("G", "CHN", 0, "REC", 0, 1, 1, 1, 0, 0, 24, 80));
    qz::CMemStreamBuf buffer;
    qz::CPortableOutputStream out(buffer);
    out << original;
    handler.Properties().SetPropertyString(
        nvlcfg::CHandler::PageFormatting,
        PageFormattingXml(std::string(buffer.str(), buffer.out_waiting())), false);
    std::unique_ptr<CPFSConfigDef> first = CConfigDecoder::GetPFSConfigDefCopy(handler);
    std::unique_ptr<CPFSConfigDef> second = CConfigDecoder::GetPFSConfigDefCopy(handler);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(1u, first->GetPageGroupDefs().entries());
    EXPECT_EQ(1u, second->GetPageGroupDefs().entries());
}

}  // namespace
