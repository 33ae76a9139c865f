// The handler feature switches: full tick, VPI, component fail-over and persistence.

#include "XmlConfigStore/ComponentFailoverProps.h"
#include "XmlConfigStore/FullTickProps.h"
#include "XmlConfigStore/PersistDataProps.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/VPIProps.h"

// --- CFullTickProps ------------------------------------------------------------------------

CFullTickProps::CFullTickProps() : CPrivateProperty("fulltick") {
    m_config.maximumQueueLength = 0;
}

CFullTickProps::~CFullTickProps() = default;

const CFullTickProps::Config& CFullTickProps::GetConfig() const {
    return m_config;
}

void CFullTickProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CFullTickProps::fromXML(const std::string& xml) {
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xml);
}

void CFullTickProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CFullTickProps::ResetConfigData() {
    m_config.fullTickMode = false;
    m_config.populateUpdateTypeField = false;
    m_config.maximumQueueLength = 0;
}

bool CFullTickProps::GetConfigFromProperties() {
    GetValueFromProperty("FullTickMode", m_config.fullTickMode, false);
    if (!m_config.fullTickMode) return true;
    GetValueFromProperty("PopulateUpdateTypeField", m_config.populateUpdateTypeField, false);
    GetValueFromProperty("MaximumQueueLength", m_config.maximumQueueLength, 0u);
    return true;
}

bool CFullTickProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("FullTickMode", m_config.fullTickMode);
    if (!m_config.fullTickMode) return true;
    SetValueToProperty("PopulateUpdateTypeField", m_config.populateUpdateTypeField);
    SetValueToProperty("MaximumQueueLength", m_config.maximumQueueLength);
    return true;
}

// --- CVPIProps -----------------------------------------------------------------------------

namespace {

constexpr char kCustomized[] = "CustomizedVPI";

// The stored modes are read as unsigned numbers and kept bit for bit.
int32_t ReadUnsignedAsSigned(const CPrivateProperty& bag, const char* name) {
    unsigned int value = 0;
    bag.GetValueFromProperty(name, value, 0u);
    return static_cast<int32_t>(value);
}

}  // namespace

CVPIProps::CVPIProps() : CPrivateProperty("vpi") {}

CVPIProps::~CVPIProps() = default;

const CVPIProps::Config& CVPIProps::GetConfig() const {
    return m_config;
}

void CVPIProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CVPIProps::fromXML(const std::string& xml) {
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xml);
}

void CVPIProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CVPIProps::ResetConfigData() {
    m_config = Config();
}

bool CVPIProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    if (!m_config.enabled) return true;
    CPrivateProperty* customized = GetProperty(kCustomized);
    if (customized == nullptr) customized = &AddProperty(kCustomized);
    customized->GetValueFromProperty("Enabled", m_config.customizedEnabled, false);
    if (m_config.customizedEnabled) {
        m_config.applyMode = ReadUnsignedAsSigned(*customized, "ApplyMode");
        customized->GetValueFromProperty("PrimaryPostUserID", m_config.primaryPostUserId, 0u);
        customized->GetValueFromProperty("PrimaryPostUserAddress", m_config.primaryPostUserAddress,
                                         0u);
        customized->GetValueFromProperty("SecondaryPostUserID", m_config.secondaryPostUserId, 0u);
        customized->GetValueFromProperty("SecondaryPostUserAddress",
                                         m_config.secondaryPostUserAddress, 0u);
    }
    m_config.consolidationMode = ReadUnsignedAsSigned(*this, "ConsolidationMode");
    return true;
}

bool CVPIProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    if (!m_config.enabled) return true;
    CPrivateProperty& customized = AddProperty(kCustomized);
    customized.SetValueToProperty("Enabled", m_config.customizedEnabled);
    if (m_config.customizedEnabled) {
        customized.SetValueToProperty("ApplyMode", m_config.applyMode);
        customized.SetValueToProperty("PrimaryPostUserID", m_config.primaryPostUserId);
        customized.SetValueToProperty("PrimaryPostUserAddress", m_config.primaryPostUserAddress);
        customized.SetValueToProperty("SecondaryPostUserID", m_config.secondaryPostUserId);
        customized.SetValueToProperty("SecondaryPostUserAddress",
                                      m_config.secondaryPostUserAddress);
    }
    SetValueToProperty("ConsolidationMode", m_config.consolidationMode);
    return true;
}

// --- CComponentFailoverProps ---------------------------------------------------------------

CComponentFailoverProps::CComponentFailoverProps() : CPrivateProperty("componentfailover") {}

CComponentFailoverProps::~CComponentFailoverProps() = default;

const CComponentFailoverProps::Config& CComponentFailoverProps::GetConfig() const {
    return m_config;
}

void CComponentFailoverProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CComponentFailoverProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CComponentFailoverProps::ResetConfigData() {
    m_config = Config();
}

bool CComponentFailoverProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    if (!m_config.enabled) return true;
    GetValueFromProperty("Restarts", m_config.restarts, 1);
    return true;
}

bool CComponentFailoverProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    if (m_config.enabled) SetValueToProperty("Restarts", m_config.restarts);
    return true;
}

// --- CPersistDataProps ---------------------------------------------------------------------

CPersistDataProps::CPersistDataProps() : CPrivateProperty("persistdata") {}

CPersistDataProps::~CPersistDataProps() = default;

const CPersistDataProps::Config& CPersistDataProps::GetConfig() const {
    return m_config;
}

void CPersistDataProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CPersistDataProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CPersistDataProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    return true;
}

bool CPersistDataProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    return true;
}
