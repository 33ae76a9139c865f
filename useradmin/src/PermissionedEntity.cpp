#include "UserAdmin/PermissionedEntity.h"

#include "Brantel/BTLLogging.h"

namespace nvl::permissions::edit {
namespace {

std::string PartitionName(const std::string* partition) {
    return partition != nullptr ? *partition : std::string(kGlobalPartition);
}

}  // namespace

void WriteEscaped(std::ostream& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out << "&amp;";
                break;
            case '<':
                out << "&lt;";
                break;
            case '>':
                out << "&gt;";
                break;
            case '\'':
                out << "&apos;";
                break;
            case '"':
                out << "&quot;";
                break;
            default:
                out << c;
                break;
        }
    }
}

CPermissionedEntity::CPermissionedEntity(const std::string& name) : m_name(name) {}

CPermissionedEntity::CPermissionedEntity(const CPermissionedEntity& other, const std::string& name)
    : m_name(name), m_roles(other.m_roles) {}

CPermissionedEntity::~CPermissionedEntity() = default;

void CPermissionedEntity::AddRole(const EUserRole& role, const std::string* partition) {
    const std::string name = PartitionName(partition);
    m_roles[name].insert(role);
    btl::LogDbg("Added role [%s] to user [%s] for partition [%s]", GetStringForRole(role).c_str(),
                m_name.c_str(), name.c_str());
}

void CPermissionedEntity::RemoveRole(const EUserRole& role, const std::string* partition) {
    const std::string name = PartitionName(partition);
    // A lookup that creates nothing: removing from a partition never held changes nothing.
    auto it = m_roles.find(name);
    if (it != m_roles.end()) it->second.erase(role);
    btl::LogDbg("Removed role [%s] from user [%s] for partition [%s]",
                GetStringForRole(role).c_str(), m_name.c_str(), name.c_str());
}

bool CPermissionedEntity::HasRole(const std::string* partition) const {
    auto it = m_roles.find(PartitionName(partition));
    if (it == m_roles.end() || it->second.empty()) return false;
    if (it->second.size() > 1) return true;
    return *it->second.begin() != eRoleNone;
}

bool CPermissionedEntity::HasRole(const EUserRole& role, const std::string* partition) const {
    auto it = m_roles.find(PartitionName(partition));
    return it != m_roles.end() && it->second.count(role) != 0;
}

void CPermissionedEntity::WriteXMLElements(std::ostream& out) const {
    for (const auto& [partition, roles] : m_roles) {
        out << "\t\t<partition name='";
        WriteEscaped(out, partition);
        out << "'>\n";
        for (EUserRole role : roles) {
            out << "\t\t\t<role>";
            WriteEscaped(out, GetStringForRole(role));
            out << "</role>\n";
        }
        out << "\t\t</partition>\n";
    }
}

CUserGroup::CUserGroup(const std::string& name) : CPermissionedEntity(name) {}

CUserGroup::CUserGroup(const CUserGroup& other, const std::string& name)
    : CPermissionedEntity(other, name) {}

CUserGroup::~CUserGroup() = default;

void CUserGroup::WriteXML(std::ostream& out) const {
    out << "\t<usergroup name='";
    WriteEscaped(out, m_name);
    out << "'>\n";
    WriteXMLElements(out);
    out << "\t</usergroup>\n";
}

}  // namespace nvl::permissions::edit
