#pragma once

// Round trips of property blocks through a real configuration file: a block is stored in an
// item of a fresh configuration, the configuration is saved to a file in a private
// installation root and loaded into another configuration, and a new block of the same class
// is read from the loaded item.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PlexaroTesting/TempInstallation.h"
#include "StoreTestSupport.h"
#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/PrivatePropertyXML.h"

namespace blocktest {

enum class Level { Handler, RecordSet, Record };

// Texts that break XML unless escaped: markup characters, both quotes and bytes above 0x7F.
inline const std::string kAwkward = "A&B <c> \"q\" 'a' caf\xe9 \x80\xff&amp;";

class CBlockFileRoundTrip {
public:
    // Stores `block`'s text in property `propertyId` of the item at `level`, saves and reloads
    // the configuration, and returns the reloaded property's text (empty when null).
    std::string StoreAndReload(CPrivateProperty& block, Level level, unsigned propertyId);

    // Reads a fresh block from the reloaded item: through the item overload for handlers and
    // record sets, through the text form for records.
    template <class Block>
    typename Block::Config RoundTrip(const typename Block::Config& config, Level level,
                                     unsigned propertyId) {
        Block written;
        written.SetConfig(config);
        const std::string text = StoreAndReload(written, level, propertyId);
        Block read;
        CPrivatePropertyXML converter;
        if (level == Level::Handler)
            EXPECT_TRUE(converter.XmlConfigStoretoPrivateProperty(&read, Handler(), propertyId));
        else if (level == Level::RecordSet)
            EXPECT_TRUE(converter.XmlConfigStoretoPrivateProperty(&read, RecordSet(), propertyId));
        else
            EXPECT_TRUE(converter.XmlConfigStoretoPrivateProperty(&read, text));
        return read.GetConfig();
    }

    const nvlcfg::CHandler* Handler() const;
    const nvlcfg::CRecordSet* RecordSet() const;

private:
    plexaro::testing::TempInstallation m_install;
    xmlstoretest::CTableLookup m_lookup;
    std::unique_ptr<nvlcfg::CConfig> m_loaded;
};

}  // namespace blocktest
