#pragma once

// CPageBuilderLayoutProps: the layout of a page-builder record set ("pagebuildcfg", record set
// property 20 "PageBuildCfg") or of one of its page records (record property 4 "PageBuilder"):
// dynamic areas, regions and static text, with the record set's settings or the page's
// position. `pagerecord`, set by the caller before SetConfig, decides which of the two is
// stored; it is never read back, so a block read from text has it false. The block stores and
// reads the layout only; it checks nothing but the area names. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "XmlConfigStore/PrivateProperty.h"

class CPageBuilderLayoutProps : public CPrivateProperty {
public:
    // A position on the page.
    struct Cell {
        int32_t row = 1;
        int32_t col = 0;
        bool operator==(const Cell&) const = default;
    };

    // The formatting of a region.
    struct Format {
        char alignment = 'L';  // 'L' left, 'C' centre, 'R' right; stored as its code
        bool truncateleft = false;
        bool strip = false;
        bool hyperlink = false;
        std::string format;
        bool operator==(const Format&) const = default;
    };

    // A stretch of one row that shows one field, a page link or the date and time.
    struct Region {
        Cell position;
        int32_t width = 0;
        int32_t specialtype = 0;  // 0 data, 1 next page, 2 previous page, 3 date and time
        Format formatting;
        std::string sourcerecordset;
        std::string sourcerecord;
        std::string sourcefield;
        bool operator==(const Region&) const = default;
    };

    // A rectangle filled with the records of a source record set in the order of a field.
    struct DynamicArea {
        Cell position;
        int32_t width = 0;
        int32_t height = 0;
        int32_t link = -1;  // id of the area this one continues; -1 for none
        int32_t id = 0;     // unique within one layout; names the area's node
        int32_t ignore = 0;
        bool allrowsstatictext = true;
        std::string sourcerecordset;
        std::string orderfield;
        bool operator==(const DynamicArea&) const = default;
    };

    struct Config {
        int32_t pageorder = 2147483647;  // stored only for a page record
        int32_t startupdelay = 10;       // seconds
        int32_t updateinterval = 0;      // seconds
        int32_t rows = 0;
        int32_t cols = 0;
        std::vector<DynamicArea> areas;
        std::vector<Region> regions;
        std::vector<std::string> statictext;  // one string a row
        bool allowpartial = true;
        bool pagerecord = false;  // not stored
        bool operator==(const Config&) const = default;
    };

    CPageBuilderLayoutProps();
    ~CPageBuilderLayoutProps() override;

    const Config& GetConfig() const;
    // Copies every member, `pagerecord` included, and writes the tree.
    void SetConfig(const Config& config);
    // Takes the layout out of the parsed tree: areas in the order of their node names as
    // text, regions in the numeric order of theirs. An area node whose name is not a 32-bit
    // decimal number throws CPrivatePropertyValidationException naming it.
    void PostParseOperations() override;

protected:
    void ResetConfigData() override;

private:
    bool GetConfigFromProperties();
    void GetConfigFromProperties(std::vector<DynamicArea>& areas);
    void GetConfigFromProperties(std::vector<Region>& regions);
    void GetConfigFromProperties(const CPrivateProperty& node, Cell& cell);
    void GetConfigFromProperties(const CPrivateProperty& node, DynamicArea& area);
    void GetConfigFromProperties(const CPrivateProperty& node, Format& format);
    void GetConfigFromProperties(const CPrivateProperty& node, Region& region);

    bool SetConfigToProperties();
    void SetConfigToProperties(const std::vector<DynamicArea>& areas);
    void SetConfigToProperties(const std::vector<Region>& regions);
    // The lines by value: they are escaped and trimmed in place.
    void SetConfigToProperties(std::vector<std::string> lines);
    void SetConfigToProperties(CPrivateProperty& node, const Cell& cell);
    void SetConfigToProperties(CPrivateProperty& node, const DynamicArea& area);
    void SetConfigToProperties(CPrivateProperty& node, const Format& format);
    // Adds the node named by `index` (counted from 1) under `regions` and writes into it.
    void SetConfigToProperties(CPrivateProperty& regions, const Region& region, size_t index);

    Config m_config;
};
