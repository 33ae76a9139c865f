#include <gtest/gtest.h>

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ContainerExceptions.h>

#include <string>
#include <vector>

#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"
#include "XmlConfigStore/PrivatePropertyXML.h"

namespace {

using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

// A block in the way the feature blocks are built: typed settings taken from the tree after a
// parse, defaults restored before one, and a check that may refuse the content.
class CTickBlock : public CPrivateProperty {
public:
    struct Config {
        bool enabled = false;
        int interval = 30;
        std::string code = "none";
    };
    CTickBlock() : CPrivateProperty("fulltick") {}
    void SetConfig(const Config& config) {
        m_config = config;
        Clear();
        SetValueToProperty("Enabled", m_config.enabled);
        SetValueToProperty("Interval", m_config.interval);
        SetValueToProperty("Code", m_config.code);
    }
    const Config& GetConfig() const { return m_config; }
    void PostParseOperations() override {
        GetValueFromProperty("Enabled", m_config.enabled, false);
        GetValueFromProperty("Interval", m_config.interval, 30);
        GetValueFromProperty("Code", m_config.code, std::string("none"));
        if (m_config.code == "corrupt")
            throw CPrivatePropertyValidationException("tick code checksum failed");
    }
    void ResetConfigData() override { m_config = Config(); }

private:
    Config m_config;
};

class CEditCounter : public nvlcfg::IConfigChange {
public:
    void OnHandlerEdit(const H&, H::PropIds id) override { edits.push_back(id); }
    void OnRecordSetEdit(const H&, const RS&, RS::PropIds id) override { edits.push_back(id); }
    void OnRecordEdit(const H&, const RS&, const nvlcfg::CRecord&,
                      nvlcfg::CRecord::PropIds id) override {
        edits.push_back(id);
    }
    std::vector<int> edits;
};

class PropertyBlockStorageTest : public ::testing::Test {
protected:
    PropertyBlockStorageTest() {
        handler_ = &config_.Handlers().Add("H");
        recordSet_ = &handler_->RecordSets().Add("RS");
        record_ = &recordSet_->Records().Add("R");
        config_.GetChangeNotifier().Register(listener_);
    }
    ~PropertyBlockStorageTest() override { config_.GetChangeNotifier().Deregister(listener_); }

    nvlcfg::CConfig config_;
    H* handler_;
    RS* recordSet_;
    nvlcfg::CRecord* record_;
    CEditCounter listener_;
    CPrivatePropertyXML xml_;
};

TEST_F(PropertyBlockStorageTest, StoringABlockNotifiesOnceAndNotAgainForTheSameText) {
    CTickBlock block;
    block.SetConfig({true, 5, "abc"});
    EXPECT_TRUE(xml_.PrivatePropertytoXmlConfigStore(&block, handler_, H::FullTick));
    EXPECT_TRUE(xml_.PrivatePropertytoXmlConfigStore(&block, handler_, H::FullTick));
    EXPECT_EQ(listener_.edits, std::vector<int>{H::FullTick});
    EXPECT_EQ(handler_->Properties().GetPropertyString(H::FullTick), block.toXML());

    EXPECT_TRUE(xml_.PrivatePropertytoXmlConfigStore(&block, recordSet_, RS::Residual));
    EXPECT_TRUE(xml_.PrivatePropertytoXmlConfigStore(&block, record_, nvlcfg::CRecord::StaticText));
    EXPECT_EQ(listener_.edits,
              (std::vector<int>{H::FullTick, RS::Residual, nvlcfg::CRecord::StaticText}));
    EXPECT_TRUE(xml_.PrivatePropertytoXmlConfigStore(&block, static_cast<H*>(nullptr), 4));
}

TEST_F(PropertyBlockStorageTest, BlocksReadBackTheirSettingsOrTheirDefaults) {
    CTickBlock written;
    written.SetConfig({true, 5, "abc"});
    xml_.PrivatePropertytoXmlConfigStore(&written, recordSet_, RS::OutputControl);

    CTickBlock read;
    EXPECT_TRUE(xml_.XmlConfigStoretoPrivateProperty(&read, recordSet_, RS::OutputControl));
    EXPECT_TRUE(read.GetConfig().enabled);
    EXPECT_EQ(read.GetConfig().interval, 5);
    EXPECT_EQ(read.GetConfig().code, "abc");

    // A null property empties the bag and leaves the reset defaults.
    EXPECT_TRUE(xml_.XmlConfigStoretoPrivateProperty(&read, handler_, H::VPI));
    EXPECT_TRUE(read.Properties().empty());
    EXPECT_FALSE(read.GetConfig().enabled);
    EXPECT_EQ(read.GetConfig().interval, 30);

    // A setting the text lacks gets its default, not the value held before.
    read.SetConfig({true, 99, "x"});
    EXPECT_TRUE(
        xml_.XmlConfigStoretoPrivateProperty(&read, "<property name=\"Enabled\" value=\"true\"/>"));
    EXPECT_EQ(read.GetConfig().interval, 30);
}

TEST_F(PropertyBlockStorageTest, FailuresPassThroughWithTheBagReset) {
    CTickBlock block;
    block.SetConfig({true, 1, "a"});
    EXPECT_THROW(xml_.XmlConfigStoretoPrivateProperty(&block, handler_, 24),
                 nvlcmn::CUnknownPropId);
    EXPECT_TRUE(block.Properties().empty());
    EXPECT_FALSE(block.GetConfig().enabled);
    handler_->Properties().SetPropertyLong(H::Filtering, 1, true);
    EXPECT_THROW(xml_.XmlConfigStoretoPrivateProperty(&block, handler_, H::Filtering),
                 nvlcmn::CIncorrectPropType);
    EXPECT_THROW(xml_.PrivatePropertytoXmlConfigStore(&block, handler_, H::Filtering),
                 nvlcmn::CIncorrectPropType);

    handler_->Properties().SetPropertyString(H::FullTick,
                                             "<property name=\"Code\" value=\"corrupt\"/>", true);
    try {
        xml_.XmlConfigStoretoPrivateProperty(&block, handler_, H::FullTick);
        FAIL() << "no exception";
    } catch (const CPrivatePropertyValidationException& e) {
        EXPECT_STREQ(e.what(), "XML property validation error: tick code checksum failed");
    }
}

}  // namespace
