#include "ConfigAudit/FeatureAudit.h"

#include <Brantel/BTLStringUtils.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/OutputControlProps.h>
#include <XmlConfigStore/PageStrippingProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>
#include <XmlConfigStore/ValidationProps.h>

namespace auditsrv {

namespace {

// The record set's private property blocks that show a feature.
constexpr std::uint32_t c_outputControlBlock = 8;
constexpr std::uint32_t c_pageStrippingBlock = 9;
constexpr std::uint32_t c_pageFormattingBlock = 10;
constexpr std::uint32_t c_validationBlock = 15;
constexpr std::uint32_t c_allFeatures = 31;

bool BoolProperty(const nvlcfg::CRecordSet::PropertySet& set, unsigned int id) {
    return !set.IsPropertyNull(id) && set.GetPropertyBool(id);
}

std::uint32_t RecordSetFeatures(const nvlcfg::CRecordSet& recordSet, std::uint32_t found,
                                const CPrivatePropertyXML& schema) {
    std::uint32_t features = 0;
    if (!(found & eFeaturePageFormatting)) {
        CRecordSetPageFormattingProps formatting;
        if ((GetRecordSetProperty(recordSet, c_pageFormattingBlock, schema, formatting) &&
             formatting.GetConfig().enabled) ||
            BoolProperty(recordSet.Properties(), nvlcfg::CRecordSet::PageBuildBased)) {
            features |= eFeaturePageFormatting;
        }
    }
    if (!(found & eFeaturePageStripping)) {
        CPageStrippingProps stripping;
        if (GetRecordSetProperty(recordSet, c_pageStrippingBlock, schema, stripping) &&
            stripping.GetConfig().enabled) {
            features |= eFeaturePageStripping;
        }
    }
    if (!(found & eFeatureValidation)) {
        CValidationProps validation;
        if (GetRecordSetProperty(recordSet, c_validationBlock, schema, validation) &&
            !validation.GetConfig().rules.empty()) {
            features |= eFeatureValidation;
        }
    }
    if (!(found & eFeatureDerivedFields)) {
        for (const auto& field : recordSet.Fields()) {
            if (!field.Properties().IsPropertyNull(nvlcfg::CField::Calculated) &&
                field.Properties().GetPropertyBool(nvlcfg::CField::Calculated)) {
                features |= eFeatureDerivedFields;
                break;
            }
        }
    }
    if (!(found & eFeatureDataDelaying)) {
        COutputControlProps output;
        if (GetRecordSetProperty(recordSet, c_outputControlBlock, schema, output) &&
            output.GetConfig().delayData > 0) {
            features |= eFeatureDataDelaying;
        }
    }
    return features;
}

}  // namespace

std::uint32_t CollectFeatures(const nvlcfg::CConfig& config) {
    const CPrivatePropertyXML schema;
    std::uint32_t found = 0;
    for (const auto& handler : config.Handlers()) {
        for (const auto& recordSet : handler.RecordSets()) {
            found |= RecordSetFeatures(recordSet, found, schema);
            if (found == c_allFeatures) return found;
        }
    }
    return found;
}

std::vector<std::string> FeatureAuditLines(const nvlcfg::CConfig& config) {
    static const struct {
        std::uint32_t flag;
        const char* name;
    } c_names[] = {{eFeaturePageFormatting, "Page Formatting / Page Building "},
                   {eFeaturePageStripping, "Page Stripping "},
                   {eFeatureValidation, "Validation "},
                   {eFeatureDerivedFields, "Derived Fields "},
                   {eFeatureDataDelaying, "Data Delaying "}};
    std::vector<std::string> lines{"Kernel features:"};
    const std::uint32_t features = CollectFeatures(config);
    for (const auto& entry : c_names) {
        if (!(features & entry.flag)) continue;
        std::string line;
        btl::FormatString(line, "\t%15s is running.", entry.name);
        lines.push_back(line);
    }
    lines.emplace_back("Handlers:");
    for (const auto& handler : config.Handlers()) {
        const auto& set = handler.Properties();
        const std::string className = set.IsPropertyNull(nvlcfg::CHandler::Class)
                                          ? std::string()
                                          : set.GetPropertyString(nvlcfg::CHandler::Class);
        lines.push_back("\t" + handler.GetName() + " ( " + className + " ) is running");
    }
    return lines;
}

}  // namespace auditsrv
