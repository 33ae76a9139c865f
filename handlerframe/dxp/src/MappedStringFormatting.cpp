#include "MappedStringFormatting.h"

#include <XmlConfigStore/PrivatePropertyXML.h>

#include <algorithm>

namespace nvlhand::impl::dxp {

// ---- manager ----

CMappedStringFormattingManager::~CMappedStringFormattingManager() {
    const std::vector<CMappedStringFormattingUser*> users = m_users;
    for (CMappedStringFormattingUser* user : users) user->Forget(false);
    m_users.clear();
}

void CMappedStringFormattingManager::Reconfigure(const std::string& xmlText) {
    for (CMappedStringFormattingUser* user : m_users) user->Forget(true);
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(this, xmlText);
    for (CMappedStringFormattingUser* user : m_users) user->Resolve();
}

const CMappedStringFormattingManager::Table* CMappedStringFormattingManager::FindTable(
    const std::string& name) const {
    const auto& definitions = GetConfig().definitions;
    const auto found = definitions.find(name);
    return found == definitions.end() ? nullptr : &found->second.mappings;
}

void CMappedStringFormattingManager::Deregister(CMappedStringFormattingUser& user) {
    m_users.erase(std::remove(m_users.begin(), m_users.end(), &user), m_users.end());
}

// ---- user ----

CMappedStringFormattingUser::~CMappedStringFormattingUser() {
    if (m_manager) m_manager->Deregister(*this);
}

void CMappedStringFormattingUser::SetMapping(const std::string& name,
                                             CMappedStringFormattingManager* manager) {
    if (m_manager) {
        m_manager->Deregister(*this);
        m_manager = nullptr;
        m_table = nullptr;
    }
    m_name = name;
    if (name.empty() || !manager) return;
    m_manager = manager;
    manager->Register(*this);
    Resolve();
}

void CMappedStringFormattingUser::Resolve() {
    m_table = m_manager ? m_manager->FindTable(m_name) : nullptr;
    m_owner.OnMappedStringChanged();
}

void CMappedStringFormattingUser::Forget(bool keepManager) {
    m_table = nullptr;
    if (!keepManager) m_manager = nullptr;
    m_owner.OnMappedStringChanged();
}

bool CMappedStringFormattingUser::Apply(nvldata::CValue& value) const {
    if (!m_table) return false;
    const auto type = value.GetType();
    if (type == nvldata::CValue::type_Null || type == nvldata::CValue::type_Unpopulated)
        return false;
    const auto found = m_table->find(value.GetRawString());
    if (found == m_table->end()) return false;
    value.SetString(found->second, nvldata::CValue::orh_ASCII);
    return true;
}

}  // namespace nvlhand::impl::dxp
