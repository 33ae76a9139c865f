// The page formatting blocks of handlers and record sets, page stripping and the static text
// of a record.

#include <string>
#include <vector>

#include "BlockValues.h"
#include "XmlConfigStore/HandlerPageFormattingProps.h"
#include "XmlConfigStore/PageStrippingProps.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/RecordSetPageFormattingProps.h"
#include "XmlConfigStore/RecordStaticTextProps.h"

using namespace xcfgblock;

// --- CHandlerPageFormattingProps -----------------------------------------------------------

namespace {

constexpr char kPfsConfigName[] = "PFSConfigName";
constexpr char kPfsConfig[] = "PFSBinaryConfig";
constexpr char kGuiConfig[] = "MFCBinaryConfig";
constexpr char kBinaryConfig[] = "BinaryConfig";

}  // namespace

CHandlerPageFormattingProps::CHandlerPageFormattingProps() : CPrivateProperty("pageformatting") {}

CHandlerPageFormattingProps::~CHandlerPageFormattingProps() = default;

const CHandlerPageFormattingProps::Config& CHandlerPageFormattingProps::GetConfig() const {
    return m_config;
}

void CHandlerPageFormattingProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CHandlerPageFormattingProps::GetPortableConfigString(const std::string& xml,
                                                          std::string& pfsConfigName,
                                                          std::string& pfsConfig) {
    CHandlerPageFormattingProps block;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, xml);
    pfsConfigName = block.m_config.pfsConfigName;
    pfsConfig = block.m_config.pfsConfig;
}

void CHandlerPageFormattingProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CHandlerPageFormattingProps::GetConfigFromProperties() {
    GetValueFromProperty(kPfsConfigName, m_config.pfsConfigName, std::string());
    GetChecksummed(*this, kPfsConfig, m_config.pfsConfig,
                   "handler page formatting PFS binary config checksum failed");
    GetChecksummed(*this, kGuiConfig, m_config.guiConfig,
                   "handler page formatting GUI binary config checksum failed");
    return true;
}

bool CHandlerPageFormattingProps::SetConfigToProperties() {
    Clear();
    SetText(*this, kPfsConfigName, m_config.pfsConfigName);
    SetChecksummedPieces(*this, kPfsConfig, m_config.pfsConfig);
    SetChecksummedPieces(*this, kGuiConfig, m_config.guiConfig);
    return true;
}

// --- CRecordSetPageFormattingProps ---------------------------------------------------------

CRecordSetPageFormattingProps::CRecordSetPageFormattingProps()
    : CPrivateProperty("pageformatting") {}

CRecordSetPageFormattingProps::~CRecordSetPageFormattingProps() = default;

const CRecordSetPageFormattingProps::Config& CRecordSetPageFormattingProps::GetConfig() const {
    return m_config;
}

void CRecordSetPageFormattingProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CRecordSetPageFormattingProps::GetPortableConfigString(const std::string& xml,
                                                            std::string& pfsConfig) {
    CRecordSetPageFormattingProps block;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, xml);
    pfsConfig = block.m_config.pfsConfig;
}

void CRecordSetPageFormattingProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CRecordSetPageFormattingProps::GetConfigFromProperties() {
    GetChecksummed(*this, kBinaryConfig, m_config.pfsConfig,
                   "Record set page formatting PFS binary config checksum failed");
    GetValueFromProperty("Enabled", m_config.enabled, false);
    return true;
}

bool CRecordSetPageFormattingProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    SetChecksummedPieces(*this, kBinaryConfig, m_config.pfsConfig);
    return true;
}

// --- CPageStrippingProps -------------------------------------------------------------------

CPageStrippingProps::CPageStrippingProps() : CPrivateProperty("pagestripping") {}

CPageStrippingProps::~CPageStrippingProps() = default;

const CPageStrippingProps::Config& CPageStrippingProps::GetConfig() const {
    return m_config;
}

void CPageStrippingProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CPageStrippingProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CPageStrippingProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    if (!m_config.enabled) {
        m_config.binaryConfig.clear();
        m_config.pages.clear();
        return true;
    }
    GetValueFromProperty("DefinitionFile", m_config.definitionFile, std::string());
    GetValueFromProperty_ValuesToString(kBinaryConfig, m_config.binaryConfig, std::string());
    GetValueFromProperty("Pages", m_config.pages, std::vector<std::string>());
    return true;
}

bool CPageStrippingProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    if (!m_config.enabled) return true;
    SetText(*this, "DefinitionFile", m_config.definitionFile);
    SetPieces(*this, kBinaryConfig, m_config.binaryConfig);
    SetTexts(*this, "Pages", m_config.pages);
    return true;
}

// --- CRecordStaticTextProps ----------------------------------------------------------------

CRecordStaticTextProps::CRecordStaticTextProps() : CPrivateProperty("recordprops") {}

CRecordStaticTextProps::~CRecordStaticTextProps() = default;

const CRecordStaticTextProps::Config& CRecordStaticTextProps::GetConfig() const {
    return m_config;
}

void CRecordStaticTextProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CRecordStaticTextProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CRecordStaticTextProps::GetConfigFromProperties() {
    GetValueFromProperty("statictext", m_config.staticText, std::vector<std::string>());
    return true;
}

bool CRecordStaticTextProps::SetConfigToProperties() {
    Clear();
    SetTexts(*this, "statictext", m_config.staticText);
    return true;
}
