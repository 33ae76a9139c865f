#include "XmlConfigStore/PageBuilderLayoutProps.h"

#include <Brantel/BTLStringUtils.h>

#include <cstdint>
#include <limits>
#include <string>

#include "BlockValues.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"

using namespace xcfgblock;

namespace {

constexpr char kAreas[] = "areas";
constexpr char kRegions[] = "regions";
constexpr char kStaticText[] = "statictext";

// An area's id from its node name: decimal digits with an optional sign, within 32 bits.
bool ParseAreaId(const std::string& name, int32_t& id) {
    size_t i = 0;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    if (i == name.size()) return false;
    int64_t value = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    id = static_cast<int32_t>(value);
    return true;
}

}  // namespace

CPageBuilderLayoutProps::CPageBuilderLayoutProps() : CPrivateProperty("pagebuildcfg") {}

CPageBuilderLayoutProps::~CPageBuilderLayoutProps() = default;

const CPageBuilderLayoutProps::Config& CPageBuilderLayoutProps::GetConfig() const {
    return m_config;
}

void CPageBuilderLayoutProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CPageBuilderLayoutProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CPageBuilderLayoutProps::ResetConfigData() {
    m_config = Config();
}

// --- Reading -------------------------------------------------------------------------------

bool CPageBuilderLayoutProps::GetConfigFromProperties() {
    GetConfigFromProperties(m_config.areas);
    GetConfigFromProperties(m_config.regions);
    if (GetProperty(kStaticText) != nullptr)
        m_config.statictext = GetProperty(kStaticText)->Values();
    else
        m_config.statictext.clear();
    GetValueFromProperty("pageorder", m_config.pageorder, 2147483647);
    GetValueFromProperty("startupdelay", m_config.startupdelay, 10);
    GetValueFromProperty("updateinterval", m_config.updateinterval, 0);
    GetValueFromProperty("rows", m_config.rows, 0);
    GetValueFromProperty("cols", m_config.cols, 0);
    GetValueFromProperty("allowpartial", m_config.allowpartial, true);
    return true;
}

void CPageBuilderLayoutProps::GetConfigFromProperties(std::vector<DynamicArea>& areas) {
    const CPrivateProperty* parent = GetProperty(kAreas);
    if (parent == nullptr) return;
    for (const auto& [name, node] : parent->Properties()) {
        DynamicArea area;
        if (!ParseAreaId(name, area.id)) {
            const std::string detail =
                "page builder area name is not a 32-bit number [" + name + "]";
            throw CPrivatePropertyValidationException(detail.c_str());
        }
        GetConfigFromProperties(node, area);
        areas.push_back(std::move(area));
    }
}

void CPageBuilderLayoutProps::GetConfigFromProperties(std::vector<Region>& regions) {
    const CPrivateProperty* parent = GetProperty(kRegions);
    if (parent == nullptr) return;
    // Regions are written under their position counted from 1, so numeric order restores
    // the written order also past nine regions.
    for (const CPrivateProperty* node : NumberedNodes(*parent, std::string())) {
        Region region;
        GetConfigFromProperties(*node, region);
        regions.push_back(std::move(region));
    }
}

void CPageBuilderLayoutProps::GetConfigFromProperties(const CPrivateProperty& node, Cell& cell) {
    node.GetValueFromProperty("row", cell.row, 1);
    node.GetValueFromProperty("col", cell.col, 0);
}

void CPageBuilderLayoutProps::GetConfigFromProperties(const CPrivateProperty& node,
                                                      DynamicArea& area) {
    GetConfigFromProperties(node, area.position);
    node.GetValueFromProperty("width", area.width, 0);
    node.GetValueFromProperty("height", area.height, 0);
    node.GetValueFromProperty("link", area.link, -1);
    node.GetValueFromProperty("ignore", area.ignore, 0);
    node.GetValueFromProperty("allrowsstatictext", area.allrowsstatictext, true);
    node.GetValueFromProperty("sourcerecordset", area.sourcerecordset, std::string());
    node.GetValueFromProperty("orderfield", area.orderfield, std::string());
}

void CPageBuilderLayoutProps::GetConfigFromProperties(const CPrivateProperty& node,
                                                      Format& format) {
    int alignment = 'L';
    node.GetValueFromProperty("alignment", alignment, 'L');
    format.alignment = static_cast<char>(static_cast<uint8_t>(alignment & 0xFF));
    node.GetValueFromProperty("truncateleft", format.truncateleft, false);
    node.GetValueFromProperty("strip", format.strip, false);
    node.GetValueFromProperty("hyperlink", format.hyperlink, false);
    node.GetValueFromProperty("format", format.format, std::string());
}

void CPageBuilderLayoutProps::GetConfigFromProperties(const CPrivateProperty& node,
                                                      Region& region) {
    GetConfigFromProperties(node, region.position);
    GetConfigFromProperties(node, region.formatting);
    node.GetValueFromProperty("width", region.width, 0);
    node.GetValueFromProperty("specialtype", region.specialtype, 0);
    node.GetValueFromProperty("sourcerecordset", region.sourcerecordset, std::string());
    node.GetValueFromProperty("sourcerecord", region.sourcerecord, std::string());
    node.GetValueFromProperty("sourcefield", region.sourcefield, std::string());
}

// --- Writing -------------------------------------------------------------------------------

bool CPageBuilderLayoutProps::SetConfigToProperties() {
    Clear();
    if (!m_config.areas.empty()) SetConfigToProperties(m_config.areas);
    if (!m_config.regions.empty()) SetConfigToProperties(m_config.regions);
    if (!m_config.statictext.empty()) SetConfigToProperties(m_config.statictext);
    if (!m_config.pagerecord) {
        SetValueToProperty("startupdelay", m_config.startupdelay);
        SetValueToProperty("updateinterval", m_config.updateinterval);
        SetValueToProperty("rows", m_config.rows);
        SetValueToProperty("cols", m_config.cols);
        SetValueToProperty("allowpartial", m_config.allowpartial);
    } else {
        SetValueToProperty("pageorder", m_config.pageorder);
    }
    return true;
}

void CPageBuilderLayoutProps::SetConfigToProperties(const std::vector<DynamicArea>& areas) {
    CPrivateProperty& parent = AddProperty(kAreas);
    for (const DynamicArea& area : areas)
        SetConfigToProperties(parent.AddProperty(std::to_string(area.id)), area);
}

void CPageBuilderLayoutProps::SetConfigToProperties(const std::vector<Region>& regions) {
    CPrivateProperty& parent = AddProperty(kRegions);
    for (size_t i = 0; i < regions.size(); ++i) SetConfigToProperties(parent, regions[i], i + 1);
}

void CPageBuilderLayoutProps::SetConfigToProperties(std::vector<std::string> lines) {
    bool anyText = false;
    for (std::string& line : lines) {
        line = btl::EscapeXMLChars(line);
        const size_t end = line.find_last_not_of(' ');
        line.erase(end == std::string::npos ? 0 : end + 1);
        anyText = anyText || !line.empty();
    }
    if (anyText) SetValueToProperty(kStaticText, lines);
}

void CPageBuilderLayoutProps::SetConfigToProperties(CPrivateProperty& node, const Cell& cell) {
    node.SetValueToProperty("row", cell.row);
    node.SetValueToProperty("col", cell.col);
}

void CPageBuilderLayoutProps::SetConfigToProperties(CPrivateProperty& node,
                                                    const DynamicArea& area) {
    SetConfigToProperties(node, area.position);
    node.SetValueToProperty("width", area.width);
    node.SetValueToProperty("height", area.height);
    node.SetValueToProperty("link", area.link);
    node.SetValueToProperty("ignore", area.ignore);
    node.SetValueToProperty("allrowsstatictext", area.allrowsstatictext);
    SetText(node, "sourcerecordset", area.sourcerecordset);
    SetText(node, "orderfield", area.orderfield);
}

void CPageBuilderLayoutProps::SetConfigToProperties(CPrivateProperty& node, const Format& format) {
    // The character code is stored sign-extended, as the integer form of a char.
    node.SetValueToProperty("alignment",
                            static_cast<int>(static_cast<signed char>(format.alignment)));
    node.SetValueToProperty("truncateleft", format.truncateleft);
    node.SetValueToProperty("strip", format.strip);
    node.SetValueToProperty("hyperlink", format.hyperlink);
    SetText(node, "format", format.format);
}

void CPageBuilderLayoutProps::SetConfigToProperties(CPrivateProperty& regions, const Region& region,
                                                    size_t index) {
    CPrivateProperty& node = regions.AddProperty(std::to_string(index));
    SetConfigToProperties(node, region.position);
    SetConfigToProperties(node, region.formatting);
    node.SetValueToProperty("width", region.width);
    node.SetValueToProperty("specialtype", region.specialtype);
    SetText(node, "sourcerecordset", region.sourcerecordset);
    SetText(node, "sourcerecord", region.sourcerecord);
    SetText(node, "sourcefield", region.sourcefield);
}
