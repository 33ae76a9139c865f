#include "ValidationCallback.h"

#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/RecordsetProps.h>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ValidationReaders.h"

using CB = CConfigValidation::CValidationCallback;
using RS = nvlcfg::CRecordSet;

bool CB::Flag(unsigned int id) const {
    return m_currentRecordSet != nullptr && validation::ReadFlag(*m_currentRecordSet, id);
}

bool CB::IsDynamicFieldsRecordSet() {
    return Flag(RS::DynFldBased);
}
bool CB::IsDynamicPageRecordSet() {
    return Flag(RS::DynamicPage);
}
bool CB::IsDynamicRecordSet() {
    return Flag(RS::DynRecdBased);
}
bool CB::IsStaticPageRecordSet() {
    return Flag(RS::PageBased) && !Flag(RS::DynamicPage);
}
bool CB::IsStaticRecordSet() {
    return !Flag(RS::PageBased) && !Flag(RS::DynRecdBased);
}
bool CB::IsPageBuilderRecordSet() {
    return Flag(RS::PageBuildBased);
}
// The page formatting property holds text, never a flag.
bool CB::IsPageFormattingRecordSet() {
    return Flag(RS::PageFormatting);
}

void CB::GetFieldNames(std::list<std::string>& names) {
    names.clear();
    if (m_currentRecordSet == nullptr) return;
    for (const nvlcfg::CField& field : m_currentRecordSet->Fields())
        names.push_back(field.GetName());
}

void CB::GetRecordNames(std::list<std::string>& names) {
    names.clear();
    if (m_currentRecordSet == nullptr) return;
    for (const nvlcfg::CRecord& record : m_currentRecordSet->Records())
        names.push_back(record.GetName());
}

int CB::GetPageType() {
    if (m_currentRecordSet == nullptr) return -1;
    return validation::ReadLong(*m_currentRecordSet, RS::PageType, -1);
}

bool CB::GetHandlerConfigString(std::string& text) {
    if (m_currentRecordSet == nullptr) return false;
    CNuvolar3HandlerProps bag;
    if (!GetHandlerProperty(m_currentRecordSet->GetParent(), nvlcfg::CHandler::PrivCfg, m_schema,
                            bag))
        return false;
    text = bag.GetConfigString();
    return true;
}

bool CB::GetHandlerProperties(CPrivateProperty& bag) {
    if (m_currentRecordSet == nullptr) return false;
    return GetHandlerProperty(m_currentRecordSet->GetParent(), nvlcfg::CHandler::PrivCfg, m_schema,
                              bag);
}

bool CB::GetRecordSetPageConfigString(std::string& text) {
    if (m_currentRecordSet == nullptr) return false;
    CRecordsetProps bag;
    if (!GetRecordSetProperty(*m_currentRecordSet, RS::PrivCfg, m_schema, bag)) return false;
    text = bag.GetConfig().pageConfig;
    return true;
}

bool CB::GetRecordSetProperties(CPrivateProperty& bag) {
    if (m_currentRecordSet == nullptr) return false;
    return GetRecordSetProperty(*m_currentRecordSet, RS::PrivCfg, m_schema, bag);
}

bool CB::GetRecordSetConfigString(std::string& text) {
    if (m_currentRecordSet == nullptr) return false;
    CRecordsetProps bag;
    if (!GetRecordSetProperty(*m_currentRecordSet, RS::PrivCfg, m_schema, bag)) return false;
    text = bag.GetConfig().recordSetConfig;
    return true;
}
