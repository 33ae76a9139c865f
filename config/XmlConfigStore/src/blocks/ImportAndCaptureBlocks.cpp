// The chain import blocks and the trade capture block.

#include <string>

#include "BlockValues.h"
#include "XmlConfigStore/ChainDirImportProps.h"
#include "XmlConfigStore/ChainFileImportProps.h"
#include "XmlConfigStore/TradeCaptureProps.h"

using namespace xcfgblock;

// --- CChainDirImportProps ------------------------------------------------------------------

CChainDirImportProps::CChainDirImportProps() : CPrivateProperty("chainimport") {}

CChainDirImportProps::~CChainDirImportProps() = default;

const CChainDirImportProps::Config& CChainDirImportProps::GetConfig() const {
    return m_config;
}

void CChainDirImportProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CChainDirImportProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CChainDirImportProps::ResetConfigData() {
    m_config = Config();
}

bool CChainDirImportProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    GetValueFromProperty("Directory", m_config.directory, std::string());
    return true;
}

bool CChainDirImportProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    if (m_config.enabled) SetText(*this, "Directory", m_config.directory);
    return true;
}

// --- CChainFileImportProps -----------------------------------------------------------------

CChainFileImportProps::CChainFileImportProps() : CPrivateProperty("chainfileimport") {}

CChainFileImportProps::~CChainFileImportProps() = default;

const CChainFileImportProps::Config& CChainFileImportProps::GetConfig() const {
    return m_config;
}

void CChainFileImportProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CChainFileImportProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CChainFileImportProps::ResetConfigData() {
    m_config = Config();
    m_config.pollPeriod = 1;
}

bool CChainFileImportProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    GetValueFromProperty("File", m_config.file, std::string());
    GetValueFromProperty("UpdateOnFileChange", m_config.updateOnFileChange, true);
    if (m_config.updateOnFileChange)
        m_config.pollPeriod = 0;
    else
        GetValueFromProperty("PollPeriod", m_config.pollPeriod, 0);
    GetValueFromProperty("IgnoreFirstRow", m_config.ignoreFirstRow, false);
    GetValueFromProperty("NamesColumn", m_config.namesColumn, 1);
    return true;
}

bool CChainFileImportProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    SetText(*this, "File", m_config.file);
    SetValueToProperty("UpdateOnFileChange", m_config.updateOnFileChange);
    if (!m_config.updateOnFileChange) SetValueToProperty("PollPeriod", m_config.pollPeriod);
    SetValueToProperty("IgnoreFirstRow", m_config.ignoreFirstRow);
    SetValueToProperty("NamesColumn", m_config.namesColumn);
    return true;
}

// --- CTradeCaptureProps --------------------------------------------------------------------

namespace {

constexpr char kSinkConfig[] = "TradeCaptureBinaryConfig";
constexpr char kOutputConfig[] = "TradeCaptureOutputBinaryConfig";

}  // namespace

CTradeCaptureProps::CTradeCaptureProps() : CPrivateProperty("tradecapture") {}

CTradeCaptureProps::~CTradeCaptureProps() = default;

const CTradeCaptureProps::Config& CTradeCaptureProps::GetConfig() const {
    return m_config;
}

void CTradeCaptureProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CTradeCaptureProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CTradeCaptureProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    GetValueFromProperty("Implementation", m_config.implementation, std::string());
    GetChecksummed(*this, kSinkConfig, m_config.sinkConfig,
                   "Trade capture sink binary config checksum failed");
    GetChecksummed(*this, kOutputConfig, m_config.outputConfig,
                   "Trade capture output binary config checksum failed");
    return true;
}

bool CTradeCaptureProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    SetText(*this, "Implementation", m_config.implementation);
    SetChecksummed(*this, kSinkConfig, m_config.sinkConfig);
    SetChecksummed(*this, kOutputConfig, m_config.outputConfig);
    return true;
}
