// The record set output control and residual blocks.

#include <Brantel/BTLStringUtils.h>

#include <algorithm>
#include <string>

#include "BlockValues.h"
#include "XmlConfigStore/OutputControlProps.h"
#include "XmlConfigStore/ResidualProps.h"

// --- COutputControlProps -------------------------------------------------------------------

COutputControlProps::COutputControlProps() : CPrivateProperty("recsetoutputcontrol") {}

COutputControlProps::~COutputControlProps() = default;

const COutputControlProps::Config& COutputControlProps::GetConfig() const {
    return m_config;
}

void COutputControlProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void COutputControlProps::PostParseOperations() {
    GetConfigFromProperties();
}

void COutputControlProps::ResetConfigData() {
    m_config = Config();
}

bool COutputControlProps::GetConfigFromProperties() {
    GetValueFromProperty("EnableRecordSuspension", m_config.enableRecordSuspension, false);
    GetValueFromProperty("EnableRecordThrottling", m_config.enableRecordThrottling, false);
    if (m_config.enableRecordThrottling)
        GetValueFromProperty("MinimumUpdatePeriod", m_config.minimumUpdatePeriod, 0);
    else
        m_config.minimumUpdatePeriod = 0;
    GetValueFromProperty("EnableTriggering", m_config.enableTriggering, false);
    if (m_config.enableTriggering)
        GetValueFromProperty("TriggerField", m_config.triggerField, std::string());
    else
        m_config.triggerField.clear();
    GetValueFromProperty("DelayData", m_config.delayData, 0);
    return true;
}

bool COutputControlProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("EnableRecordSuspension", m_config.enableRecordSuspension);
    SetValueToProperty("EnableRecordThrottling", m_config.enableRecordThrottling);
    if (m_config.enableRecordThrottling)
        SetValueToProperty("MinimumUpdatePeriod", m_config.minimumUpdatePeriod);
    SetValueToProperty("EnableTriggering", m_config.enableTriggering);
    if (m_config.enableTriggering) xcfgblock::SetText(*this, "TriggerField", m_config.triggerField);
    SetValueToProperty("DelayData", m_config.delayData);
    return true;
}

// --- CResidualProps ------------------------------------------------------------------------

namespace {

constexpr char kLogical[] = "Logical";
constexpr char kPage[] = "Page";

// Over the length of the shorter text, without regard to case: an empty or missing filter
// therefore reads as Logical.
bool AgreesNoCase(const std::string& text, const char* word) {
    const std::string other(word);
    const size_t length = std::min(text.size(), other.size());
    return btl::CompareNoCase(text.substr(0, length), other.substr(0, length)) == 0;
}

}  // namespace

CResidualProps::CResidualProps() : CPrivateProperty("residual") {}

CResidualProps::~CResidualProps() = default;

const CResidualProps::Config& CResidualProps::GetConfig() const {
    return m_config;
}

void CResidualProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CResidualProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CResidualProps::ResetConfigData() {
    m_config = Config();
}

bool CResidualProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    std::string filter;
    GetValueFromProperty("Filter", filter, std::string());
    m_config.filter = Logical;
    if (AgreesNoCase(filter, kLogical))
        m_config.filter = Logical;
    else if (AgreesNoCase(filter, kPage))
        m_config.filter = Page;
    return true;
}

bool CResidualProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    SetValueToProperty("Filter", m_config.filter == Page ? kPage : kLogical);
    return true;
}
