// The classic handler and record set blocks: opaque configuration strings of older handler
// classes, each kept checksummed in one value of the item's private bag.

#include "BlockValues.h"
#include "XmlConfigStore/Nuvolar3HandlerProps.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/RecordsetProps.h"

using namespace xcfgblock;

namespace {

constexpr char kHandlerConfig[] = "BinaryConfig";
constexpr char kPageConfig[] = "PageBinaryConfig";
constexpr char kRecordSetConfig[] = "RecsetBinaryConfig";

}  // namespace

// --- CNuvolar3HandlerProps -----------------------------------------------------------------

CNuvolar3HandlerProps::CNuvolar3HandlerProps() : CPrivateProperty("handlerprops") {}

CNuvolar3HandlerProps::~CNuvolar3HandlerProps() = default;

const std::string& CNuvolar3HandlerProps::GetConfigString() const {
    return m_configString;
}

void CNuvolar3HandlerProps::SetConfigString(const std::string& configString) {
    m_configString = configString;
    SetConfigToProperties();
}

std::string CNuvolar3HandlerProps::GetBinaryConfigTagName() {
    return kHandlerConfig;
}

void CNuvolar3HandlerProps::GetPortableConfigString(const std::string& xml,
                                                    std::string& configString) {
    CNuvolar3HandlerProps block;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, xml);
    configString = block.m_configString;
}

void CNuvolar3HandlerProps::GetPortableConfigProperty(const std::string& xml,
                                                      CPrivateProperty& bag) {
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, xml);
}

void CNuvolar3HandlerProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CNuvolar3HandlerProps::GetConfigFromProperties() {
    GetChecksummed(*this, kHandlerConfig, m_configString,
                   "CHandlerProps binary config checksum failed");
    return true;
}

// The bag is not cleared: a newer handler class may keep its own values beside the string.
bool CNuvolar3HandlerProps::SetConfigToProperties() {
    SetChecksummed(*this, kHandlerConfig, m_configString);
    return true;
}

// --- CRecordsetProps -----------------------------------------------------------------------

CRecordsetProps::CRecordsetProps() : CPrivateProperty("recordsetprops") {}

CRecordsetProps::~CRecordsetProps() = default;

const CRecordsetProps::Config& CRecordsetProps::GetConfig() const {
    return m_config;
}

void CRecordsetProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

std::string CRecordsetProps::GetBinaryConfigTagName() {
    return kRecordSetConfig;
}

std::string CRecordsetProps::GetBinaryPageConfigTagName() {
    return kPageConfig;
}

void CRecordsetProps::GetPortableConfigString(const std::string& xml, std::string& recordSetConfig,
                                              std::string& pageConfig) {
    CRecordsetProps block;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, xml);
    recordSetConfig = block.m_config.recordSetConfig;
    pageConfig = block.m_config.pageConfig;
}

void CRecordsetProps::GetPortableConfigProperty(const std::string& xml, CPrivateProperty& bag) {
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, xml);
}

void CRecordsetProps::fromXML(const std::string& xml) {
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xml);
}

void CRecordsetProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CRecordsetProps::GetConfigFromProperties() {
    GetChecksummed(*this, kPageConfig, m_config.pageConfig,
                   "recordset page binary config checksum failed");
    GetChecksummed(*this, kRecordSetConfig, m_config.recordSetConfig,
                   "recordset recordset binary config checksum failed");
    return true;
}

bool CRecordsetProps::SetConfigToProperties() {
    SetChecksummed(*this, kPageConfig, m_config.pageConfig);
    SetChecksummed(*this, kRecordSetConfig, m_config.recordSetConfig);
    return true;
}
