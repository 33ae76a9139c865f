// The page formatting and page stripping checks of the configuration validator. Definitions
// whose stored form cannot be read are reported with the check's value for invalid settings.
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PLXPageStripEngine/ExtractRules.h>
#include <PLXPageStripEngine/PageStripEngCfg.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <Strandel/QZString.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>
#include <XmlConfigStore/PageStrippingProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>

#include <exception>
#include <set>
#include <vector>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ConfigModelKit/ConfigValidation.h"
#include "ValidationReaders.h"

namespace {

using H = IConfigValidation::EHandlerFailType;
using RS = IConfigValidation::ERecordSetFailType;
using F = IConfigValidation::EFieldFailType;

constexpr std::uint32_t kPageFormatting = 0x40000;
constexpr std::uint32_t kPageFormattingRequired = 0x40000 | 0x80000;
constexpr std::uint32_t kPageStripping = 0x4000;
constexpr std::uint32_t kPageStrippingRequired = 0x4000 | 0x8000;

std::string Text(const qz::QZString& s) {
    return std::string(s.data(), s.length());
}

// The page group names at the head of a record set's page formatting settings; false when
// the text cannot be read.
bool ReadPageGroupNames(const std::string& binaryConfig, std::vector<std::string>& names) {
    try {
        qz::CMemStreamBuf buffer(binaryConfig.data(), binaryConfig.size());
        qz::CPortableInputStream in(buffer);
        std::size_t count = 0;
        in.ReadSize(count);
        for (std::size_t i = 0; i < count; ++i) {
            qz::QZString name;
            in >> name;
            names.push_back(Text(name));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void CConfigValidation::ResetHandlerPageFormatting() {
    m_pageGroupNames.clear();
    m_handlerPfsConfig.reset();
}

void CConfigValidation::ReleaseExtractRules() {
    if (m_startedExtractRules && CExtractRuleManager::Instance() != nullptr)
        CExtractRuleManager::Shutdown();
    m_startedExtractRules = false;
}

void CConfigValidation::ValidatePageFormatting(const nvlcfg::CHandler& handler) {
    CHandlerPageFormattingProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::PageFormatting, *m_propertyXml, bag)) {
        AddError(handler, H(17), false);
        return;
    }
    const std::string& binary = bag.GetConfig().pfsConfig;
    if ((m_handlerFeatures & kPageFormattingRequired) == kPageFormattingRequired && binary.empty())
        AddError(handler, H(15), false);
    if ((m_handlerFeatures & kPageFormatting) == 0) {
        if (!binary.empty()) AddError(handler, H(16), true);
        return;
    }
    if (binary.empty()) return;
    auto definition = std::make_unique<CPFSConfigDef>();
    try {
        qz::CMemStreamBuf buffer(binary.data(), binary.size());
        qz::CPortableInputStream in(buffer);
        in >> *definition;
    } catch (const std::exception&) {
        AddError(handler, H(17), false);
        return;
    }
    m_handlerPfsConfig = std::move(definition);
    for (const CPFSPageGroupDef* group : m_handlerPfsConfig->GetPageGroupDefs())
        m_pageGroupNames.emplace(Text(group->GetGroupName()), group);
}

void CConfigValidation::ValidatePageFormatting(const nvlcfg::CRecordSet& recordSet) {
    CRecordSetPageFormattingProps bag;
    if (!GetRecordSetProperty(recordSet, nvlcfg::CRecordSet::PageFormatting, *m_propertyXml, bag)) {
        AddError(recordSet, RS(17), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if ((m_handlerFeatures & kPageFormattingRequired) == kPageFormattingRequired && !cfg.enabled)
        AddError(recordSet, RS(18), false);
    if (!cfg.enabled) return;
    if ((m_handlerFeatures & kPageFormatting) != 0 && m_pageBased)
        ValidatePageFormatting(recordSet, cfg.pfsConfig);
    else
        AddError(recordSet, RS(19), true);
}

void CConfigValidation::ValidatePageFormatting(const nvlcfg::CRecordSet& recordSet,
                                               const std::string& binaryConfig) {
    if (binaryConfig.empty()) return AddError(recordSet, RS(27), true);
    if (!m_handlerPfsConfig) return AddError(recordSet, RS(28), true);
    std::vector<std::string> names;
    if (!ReadPageGroupNames(binaryConfig, names)) return AddError(recordSet, RS(27), true);
    if (names.empty()) return AddError(recordSet, RS(29), true);
    std::uint64_t pages = 0;
    for (const std::string& name : names) {
        auto it = m_pageGroupNames.find(name);
        if (it == m_pageGroupNames.end()) return AddError(recordSet, RS(30), true);
        const CPFSPageGroupDef& group = *it->second;
        if (group.GetPageCols() != m_pageWidth) return AddError(recordSet, RS(31), true);
        if (group.GetPageRows() != m_pageHeight) return AddError(recordSet, RS(32), true);
        for (const CPFSPageDef* page : group.GetPageDefs()) {
            if (recordSet.Records().FindByName(Text(page->GetPageName())) == nullptr)
                return AddError(recordSet, RS(33), true);
            ++pages;
        }
    }
    if (pages != recordSet.Records().GetCount()) AddError(recordSet, RS(33), true);
}

void CConfigValidation::ValidatePageStripping(const nvlcfg::CRecordSet& recordSet) {
    CPageStrippingProps bag;
    if (!GetRecordSetProperty(recordSet, nvlcfg::CRecordSet::PageStripping, *m_propertyXml, bag)) {
        AddError(recordSet, RS(12), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if ((m_handlerFeatures & kPageStripping) == 0) {
        if (cfg.enabled) AddError(recordSet, RS(13), true);
        return;
    }
    if (cfg.enabled && !m_dynamic) AddError(recordSet, RS(13), true);
    if ((m_handlerFeatures & kPageStrippingRequired) == kPageStrippingRequired && m_dynamic &&
        !cfg.enabled)
        AddError(recordSet, RS(14), false);
    if (!cfg.enabled) return;

    if (CExtractRuleManager::Instance() == nullptr) {
        CExtractRuleManager::Initialize();
        m_startedExtractRules = true;
    }
    std::set<std::string> produced;
    std::uint64_t pageCount = 0;
    try {
        CPageStripEngCfg stripping(cfg.definitionFile, cfg.binaryConfig, cfg.pages, 1);
        for (std::uint64_t i = 0; i < stripping.GetFieldCount(); ++i)
            produced.insert(Text(stripping.GetField(i)));
        pageCount = stripping.GetPageCount();
    } catch (const std::exception&) {
        AddError(recordSet, RS(12), false);
        return;
    }
    for (const nvlcfg::CField& field : recordSet.Fields())
        if (!validation::ReadFlag(field, nvlcfg::CField::Calculated) &&
            produced.count(field.GetName()) == 0)
            AddError(field, F(14), true);
    if (pageCount == 0) AddError(recordSet, RS(15), false);
}
