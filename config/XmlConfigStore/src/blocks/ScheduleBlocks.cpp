// The weekly schedule blocks: the output gates of handlers and record sets, and the scheduled
// restart of a handler.

#include <vector>

#include "XmlConfigStore/OutputgateProps.h"
#include "XmlConfigStore/RecordSetOutputgateProps.h"
#include "XmlConfigStore/ScheduledrestartProps.h"

namespace {

const std::vector<int32_t> kEveryDay{1, 2, 3, 4, 5, 6, 7};

// A group sub-property is added empty when missing, so a read may leave it in the bag.
void ReadTime(CPrivateProperty& bag, const char* group, ScheduleTime& time,
              const std::vector<int32_t>& defaultDays) {
    CPrivateProperty* node = bag.GetProperty(group);
    if (node == nullptr) node = &bag.AddProperty(group);
    node->GetValueFromProperty("Days", time.days, defaultDays);
    node->GetValueFromProperty("Hour", time.hour, 0);
    node->GetValueFromProperty("Minute", time.minute, 0);
}

void WriteTime(CPrivateProperty& bag, const char* group, const ScheduleTime& time) {
    CPrivateProperty& node = bag.AddProperty(group);
    node.SetValueToProperty("Days", time.days);
    node.SetValueToProperty("Hour", time.hour);
    node.SetValueToProperty("Minute", time.minute);
}

template <class Config>
void ReadGate(CPrivateProperty& bag, Config& config) {
    bag.GetValueFromProperty("Enabled", config.enabled, false);
    if (!config.enabled) return;
    bag.GetValueFromProperty("ForceRefresh", config.forceRefresh, false);
    ReadTime(bag, "EnableGateAt", config.enableGateAt, kEveryDay);
    ReadTime(bag, "DisableGateAt", config.disableGateAt, kEveryDay);
}

template <class Config>
void WriteGate(CPrivateProperty& bag, const Config& config) {
    bag.Clear();
    bag.SetValueToProperty("Enabled", config.enabled);
    if (!config.enabled) return;
    bag.SetValueToProperty("ForceRefresh", config.forceRefresh);
    WriteTime(bag, "EnableGateAt", config.enableGateAt);
    WriteTime(bag, "DisableGateAt", config.disableGateAt);
}

}  // namespace

// --- COutputgateProps ----------------------------------------------------------------------

COutputgateProps::COutputgateProps() : CPrivateProperty("outputgate") {}

COutputgateProps::~COutputgateProps() = default;

const COutputgateProps::Config& COutputgateProps::GetConfig() const {
    return m_config;
}

void COutputgateProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void COutputgateProps::PostParseOperations() {
    GetConfigFromProperties();
}

void COutputgateProps::ResetConfigData() {
    m_config.enabled = false;
    m_config.forceRefresh = false;
}

bool COutputgateProps::GetConfigFromProperties() {
    ReadGate(*this, m_config);
    return true;
}

bool COutputgateProps::SetConfigToProperties() {
    WriteGate(*this, m_config);
    return true;
}

// --- CRecordSetOutputgateProps -------------------------------------------------------------

CRecordSetOutputgateProps::CRecordSetOutputgateProps() : CPrivateProperty("outputgate") {}

CRecordSetOutputgateProps::~CRecordSetOutputgateProps() = default;

const CRecordSetOutputgateProps::Config& CRecordSetOutputgateProps::GetConfig() const {
    return m_config;
}

void CRecordSetOutputgateProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CRecordSetOutputgateProps::PostParseOperations() {
    GetConfigFromProperties();
}

void CRecordSetOutputgateProps::ResetConfigData() {
    m_config.enabled = false;
    m_config.forceRefresh = false;
}

bool CRecordSetOutputgateProps::GetConfigFromProperties() {
    ReadGate(*this, m_config);
    return true;
}

bool CRecordSetOutputgateProps::SetConfigToProperties() {
    WriteGate(*this, m_config);
    return true;
}

// --- CScheduledrestartProps ----------------------------------------------------------------

CScheduledrestartProps::CScheduledrestartProps() : CPrivateProperty("scheduledrestart") {}

CScheduledrestartProps::~CScheduledrestartProps() = default;

const CScheduledrestartProps::Config& CScheduledrestartProps::GetConfig() const {
    return m_config;
}

void CScheduledrestartProps::SetConfig(const Config& config) {
    m_config = config;
    SetConfigToProperties();
}

void CScheduledrestartProps::PostParseOperations() {
    GetConfigFromProperties();
}

bool CScheduledrestartProps::GetConfigFromProperties() {
    GetValueFromProperty("Enabled", m_config.enabled, false);
    if (!m_config.enabled) return true;
    ReadTime(*this, "Start", m_config.start, {});
    ReadTime(*this, "Stop", m_config.stop, {});
    return true;
}

bool CScheduledrestartProps::SetConfigToProperties() {
    Clear();
    SetValueToProperty("Enabled", m_config.enabled);
    if (!m_config.enabled) return true;
    WriteTime(*this, "Start", m_config.start);
    WriteTime(*this, "Stop", m_config.stop);
    return true;
}
