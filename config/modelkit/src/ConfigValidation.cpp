#include "ConfigModelKit/ConfigValidation.h"

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdManager.h>
#include <HcdKit/TCDManager.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <Strandel/QZString.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>
#include <XmlConfigStore/ChainDirImportProps.h>
#include <XmlConfigStore/MappedStringProps.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/OutputgateProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/ScheduledrestartProps.h>
#include <XmlConfigStore/TradeCaptureProps.h>

#include <exception>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ConfigModelKit/InvalidItemLogger.h"
#include "PageBuildingValidator.h"
#include "ValidationCallback.h"
#include "ValidationReaders.h"

using validation::ReadText;

namespace {

using H = IConfigValidation::EHandlerFailType;

constexpr std::uint32_t kOutputHandler = 0x2;
constexpr std::uint32_t kChainFileImport = 0x20000000;
constexpr std::uint32_t kOutputGate = 0x4000000;
constexpr std::uint32_t kTradeCapture = 0x200000;
constexpr std::uint32_t kTradeCaptureNeutral = 0x200000 | 0x1000000;

IHcdValidation* ClassValidator(const nvlcfg::CHandler& handler) {
    const std::string className = ReadText(handler, nvlcfg::CHandler::Class);
    // The class validator collects grouping state across calls, so it is used as writable.
    return const_cast<IHcdValidation*>(CHcdManager::Instance()->GetHcdValidator(className));
}

}  // namespace

CConfigValidation::CConfigValidation()
    : m_propertyXml(std::make_unique<CPrivatePropertyXML>()),
      m_pageBuilderValidator(std::make_unique<CPageBuildingValidator>(*this)),
      m_callback(std::make_unique<CValidationCallback>(*m_propertyXml)) {}

CConfigValidation::~CConfigValidation() {
    m_pageBuilderValidator.reset();
    ReleaseExtractRules();
}

IConfigValidation::EValidationResult CConfigValidation::Validate(nvlcfg::CConfig* config,
                                                                 bool security) {
    if (config == nullptr) return Invalid;
    m_config = config;
    m_configFailReasons.clear();
    m_invalidHandlers.clear();
    m_invalidRecordSets.clear();
    m_invalidSources.clear();
    m_invalidSourceMappings.clear();
    m_invalidFields.clear();
    m_invalidRecords.clear();
    m_invalidUsers.clear();
    m_invalidGroups.clear();
    m_otherFailures.clear();
    m_dynamic = m_dynamicFields = m_pageBased = m_dynamicPage = m_pageBuilder = false;
    m_handlerFeatures = 0;
    m_mappedStringNames.clear();
    m_pageWidth = m_pageHeight = 0;
    m_hasErrors = m_hasWarnings = false;

    if (security) {
        ValidateSecurity();
    } else {
        if (config->Handlers().GetCount() == 0) {
            m_configFailReasons.push_back(eNoHandlers);
            m_hasWarnings = true;
        }
        nvlcfg::CConfigEnumParams params(*this);
        params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
        config->Enumerate(params);
    }
    if (m_hasErrors) return Invalid;
    return m_hasWarnings ? ValidWithWarnings : Valid;
}

void CConfigValidation::ValidateSecurity() {
    const auto& p = m_config->Properties();
    if (p.IsPropertyNull(nvlcfg::CConfig::rt_UserAdmin)) return;
    // A private user configuration: the users that logons of this process use stay in force.
    nvl::permissions::edit::CUserConfig users(false);
    if (!users.ReadString(p.GetPropertyString(nvlcfg::CConfig::rt_UserAdmin))) {
        m_otherFailures.emplace("Invalid user and group definitions.", eOtherError);
        m_hasErrors = true;
        return;
    }
    for (const auto& [name, user] : users.GetUsers()) {
        if (user->IsMemberOfNoGroup()) {
            m_invalidUsers.emplace(name, eUserNoGroup);
            m_hasWarnings = true;
        }
        if (!user->HasRole(nullptr)) {
            m_invalidUsers.emplace(name, eUserNoRole);
            m_hasWarnings = true;
        }
    }
    for (const auto& [name, group] : users.GetGroups()) {
        if (!group->HasRole(nullptr)) {
            m_invalidGroups.emplace(name, eGroupNoRole);
            m_hasWarnings = true;
        }
    }
}

void CConfigValidation::OnEnumHandler(const nvlcfg::CHandler& handler) {
    m_handlerFeatures = 0;
    ResetHandlerPageFormatting();
    IHcdValidation* classValidator = ClassValidator(handler);
    if (!validation::IsNull(handler, nvlcfg::CHandler::rt_Type))
        m_handlerFeatures = static_cast<std::uint32_t>(
            handler.Properties().GetPropertyLong(nvlcfg::CHandler::rt_Type));

    ValidateHandlerConfig(handler);
    if (IsManagedProcess(handler) && handler.RecordSets().GetCount() > 0)
        AddError(handler, H(2), false);
    ValidateTradeCapture(handler);
    ValidateChainImport(handler);
    ValidateMappedStrings(handler);
    ValidateScheduledRestart(handler);
    ValidateHandlerOutputGate(handler);
    ValidatePageFormatting(handler);
    if (classValidator != nullptr) classValidator->StartHandlerRecordSetGrouping(handler.GetName());
}

void CConfigValidation::ValidateHandlerConfig(const nvlcfg::CHandler& handler) {
    if (ReadText(handler, nvlcfg::CHandler::PrivCfg).empty()) {
        AddError(handler, H(0), false);
        return;
    }
    CNuvolar3HandlerProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::PrivCfg, *m_propertyXml, bag)) {
        AddError(handler, H(1), false);
        return;
    }
    if (validation::IsNull(handler, nvlcfg::CHandler::Class)) return;
    const std::string className = handler.Properties().GetPropertyString(nvlcfg::CHandler::Class);
    const IHcdSummary* summary = CHcdManager::Instance()->GetHcdSummary(className);
    if (summary == nullptr) return;
    try {
        HcdSummaryList lines;
        summary->GetHandConfigSummary(bag, lines);
        if (lines.size() == 1 && lines.front().first == "Not" &&
            lines.front().second == "Configured")
            AddError(handler, H(0), false);
    } catch (const std::exception& e) {
        btl::LogErr(
            "Serious error occurred when validating handler configuration summary for handler "
            "[%s] of class [%s] - [%s]",
            handler.GetName().c_str(), className.c_str(), e.what());
        AddError(handler, H(0), false);
    }
}

void CConfigValidation::ValidateChainImport(const nvlcfg::CHandler& handler) {
    CChainDirImportProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::ChainImport, *m_propertyXml, bag)) {
        AddError(handler, H(19), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if ((m_handlerFeatures & kChainFileImport) == 0) {
        if (cfg.enabled) AddError(handler, H(18), true);
    } else if (cfg.enabled && cfg.directory.empty()) {
        AddError(handler, H(19), false);
    }
}

void CConfigValidation::ValidateMappedStrings(const nvlcfg::CHandler& handler) {
    m_mappedStringNames.clear();
    CMappedStringProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::MappedStrings, *m_propertyXml, bag)) {
        AddError(handler, H(10), false);
        return;
    }
    const auto& definitions = bag.GetConfig().definitions;
    if ((m_handlerFeatures & kOutputHandler) == 0 && !definitions.empty())
        AddError(handler, H(9), true);
    for (const auto& entry : definitions) m_mappedStringNames.insert(entry.first);
}

void CConfigValidation::ValidateScheduledRestart(const nvlcfg::CHandler& handler) {
    CScheduledrestartProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::ScheduledRestart, *m_propertyXml, bag)) {
        AddError(handler, H(11), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if (cfg.enabled && cfg.start.days.size() != cfg.stop.days.size())
        AddError(handler, H(11), false);
}

void CConfigValidation::ValidateHandlerOutputGate(const nvlcfg::CHandler& handler) {
    COutputgateProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::OutputGate, *m_propertyXml, bag)) {
        AddError(handler, H(14), false);
        return;
    }
    if ((m_handlerFeatures & kOutputGate) == 0 && bag.GetConfig().enabled)
        AddError(handler, H(13), true);
}

void CConfigValidation::ValidateTradeCapture(const nvlcfg::CHandler& handler) {
    CTradeCaptureProps bag;
    if (!GetHandlerProperty(handler, nvlcfg::CHandler::TradeCapture, *m_propertyXml, bag)) {
        AddError(handler, H(8), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if ((m_handlerFeatures & ~kTradeCaptureNeutral) == 0 && !cfg.enabled)
        AddError(handler, H(3), false);
    if ((m_handlerFeatures & kTradeCapture) == 0) {
        if (cfg.enabled) AddError(handler, H(4), true);
        return;
    }
    if (!cfg.enabled) return;
    if (cfg.implementation.empty()) {
        AddError(handler, H(6), false);
        return;
    }
    CTCDManager definitions;
    definitions.Initialize();
    const char* className = definitions.FindClassFromImpl(
        qz::QZString(cfg.implementation.c_str(), cfg.implementation.size()));
    if (className == nullptr || *className == '\0') {
        AddError(handler, H(5), false);
        return;
    }
    std::string outputClass;
    definitions.GetOutputClassName(className, outputClass);
    if (outputClass.empty()) return;
    for (const nvlcfg::CHandler& other : m_config->Handlers())
        if (!validation::IsNull(other, nvlcfg::CHandler::Class) &&
            other.Properties().GetPropertyString(nvlcfg::CHandler::Class) == outputClass)
            return;
    AddError(handler, H(7), false);
}

void CConfigValidation::EnumerateInvalidItems(IInvalidItemsEnum& sink) const {
    for (EConfigFailType type : m_configFailReasons) sink.OnInvalidConfig(type);
    for (const auto& [handler, type] : m_invalidHandlers) sink.OnInvalidHandler(*handler, type);
    for (const auto& [recordSet, type] : m_invalidRecordSets)
        sink.OnInvalidRecordSet(recordSet->GetParent(), *recordSet, type);
    for (const auto& [source, type] : m_invalidSources) {
        const nvlcfg::CRecordSet& recordSet = source->GetParent();
        sink.OnInvalidSource(recordSet.GetParent(), recordSet, *source, type);
    }
    for (const auto& [field, type] : m_invalidFields) {
        const nvlcfg::CRecordSet& recordSet = field->GetParent();
        sink.OnInvalidField(recordSet.GetParent(), recordSet, *field, type);
    }
    for (const auto& [record, type] : m_invalidRecords) {
        const nvlcfg::CRecordSet& recordSet = record->GetParent();
        sink.OnInvalidRecord(recordSet.GetParent(), recordSet, *record, type);
    }
    for (const auto& [mapping, type] : m_invalidSourceMappings) {
        const nvlcfg::CRecord& record = mapping->GetParent();
        const nvlcfg::CRecordSet& recordSet = record.GetParent();
        sink.OnInvalidSourceMapping(recordSet.GetParent(), recordSet, record, *mapping, type);
    }
    for (const auto& [name, type] : m_invalidUsers) sink.OnInvalidUser(name, type);
    for (const auto& [name, type] : m_invalidGroups) sink.OnInvalidGroup(name, type);
    for (const auto& [text, type] : m_otherFailures) sink.OnOtherFailure(text, type);
}

void CConfigValidation::ValidationErrorsAsStringList(std::list<std::string>& out) const {
    CInvalidItemLogger logger(out);
    EnumerateInvalidItems(logger);
}

void CConfigValidation::AddExtraError(const std::string& text, EOtherFailType type) {
    m_otherFailures.emplace(text, type);
}

namespace {
void Mark(bool warning, bool& hasWarnings, bool& hasErrors) {
    (warning ? hasWarnings : hasErrors) = true;
}
}  // namespace

void CConfigValidation::AddError(const nvlcfg::CHandler& item, EHandlerFailType type,
                                 bool warning) {
    m_invalidHandlers.emplace_back(&item, type);
    Mark(warning, m_hasWarnings, m_hasErrors);
}
void CConfigValidation::AddError(const nvlcfg::CRecordSet& item, ERecordSetFailType type,
                                 bool warning) {
    m_invalidRecordSets.emplace_back(&item, type);
    Mark(warning, m_hasWarnings, m_hasErrors);
}
void CConfigValidation::AddError(const nvlcfg::CSource& item, ESourceFailType type, bool warning) {
    m_invalidSources.emplace(&item, type);
    Mark(warning, m_hasWarnings, m_hasErrors);
}
void CConfigValidation::AddError(const nvlcfg::CRecord& item, ERecordFailType type, bool warning) {
    m_invalidRecords.emplace(&item, type);
    Mark(warning, m_hasWarnings, m_hasErrors);
}
void CConfigValidation::AddError(const nvlcfg::CSourceMapping& item, ESourceMappingFailType type,
                                 bool warning) {
    m_invalidSourceMappings.emplace_back(&item, type);
    Mark(warning, m_hasWarnings, m_hasErrors);
}
void CConfigValidation::AddError(const nvlcfg::CField& item, EFieldFailType type, bool warning) {
    m_invalidFields.emplace_back(&item, type);
    Mark(warning, m_hasWarnings, m_hasErrors);
}
