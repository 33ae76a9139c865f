#include "UserAdmin/User.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Brantel/BTLLogging.h"

namespace nvl::permissions::edit {

btl::BTLCriticalSection CUser::s_CryptoppCritSect;

CUser::CUser(const std::string& name) : CPermissionedEntity(name) {}

CUser::CUser(const CUser& other, const std::string& name)
    : CPermissionedEntity(other, name),
      m_salt(other.m_salt),
      m_hash(other.m_hash),
      m_groups(other.m_groups) {}

CUser::CUser(const CUser& other) = default;

CUser& CUser::operator=(const CUser& other) = default;

CUser::~CUser() = default;

bool CUser::HasRole(const EUserRole& role, const std::string* partition) const {
    if (CPermissionedEntity::HasRole(role, partition)) return true;
    for (const auto& group : m_groups) {
        if (group->CPermissionedEntity::HasRole(role, partition)) return true;
    }
    return false;
}

bool CUser::HasRole(const std::string* partition) const {
    if (CPermissionedEntity::HasRole(partition)) return true;
    for (const auto& group : m_groups) {
        if (group->CPermissionedEntity::HasRole(partition)) return true;
    }
    return false;
}

bool CUser::IsMemberOf(const std::shared_ptr<CUserGroup>& group) const {
    return m_groups.count(group) != 0;
}

void CUser::AddGroup(const std::shared_ptr<CUserGroup>& group) {
    if (!group) {
        btl::LogErr("Attempt to add null group to user %s", m_name.c_str());
        return;
    }
    m_groups.insert(group);
}

void CUser::RemoveGroup(const std::shared_ptr<CUserGroup>& group) {
    if (!group) {
        btl::LogErr("Attempt to remove null group from user %s", m_name.c_str());
        return;
    }
    m_groups.erase(group);
}

void CUser::SetStrSalt(const std::string& text, int index) {
    if (index >= 0 && index < kHistorySize) m_saltHistory[index] = text;
}

void CUser::SetStrHash(const std::string& text, int index) {
    if (index >= 0 && index < kHistorySize) m_hashHistory[index] = text;
}

const std::string& CUser::EncodePed(std::string& out) const {
    out = m_ped;
    return out;
}

CUser::PedDays CUser::GetPedDays(int64_t now) const {
    PedDays result;
    if (m_ped.empty()) return result;
    result.hasExpiry = true;
    // Decimal seconds, leading blanks and a sign allowed, read as 64 bits so that dates past
    // 2038 count right.
    const char* begin = m_ped.c_str();
    char* end = nullptr;
    errno = 0;
    const long long expiry = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) {
        result.valid = false;
        result.days = -1;
        return result;
    }
    const int64_t left = (static_cast<int64_t>(expiry) - now) / 86400 + 1;
    result.days = left > INT_MAX ? INT_MAX : left < INT_MIN ? INT_MIN : static_cast<int>(left);
    return result;
}

void CUser::upadtePasswordHistory() {
    for (int i = 0; i + 1 < kHistorySize; ++i) {
        m_saltHistory[i] = m_saltHistory[i + 1];
        m_hashHistory[i] = m_hashHistory[i + 1];
    }
    std::string salt;
    std::string hash;
    m_saltHistory[kHistorySize - 1] = EncodeSalt(salt);
    m_hashHistory[kHistorySize - 1] = EncodeHash(hash);
}

void CUser::WriteXML(std::ostream& out) const {
    out << "\t<user name='";
    WriteEscaped(out, m_name);
    out << "'>\n";
    std::string text;
    out << "\t\t<salt>";
    WriteEscaped(out, EncodeSalt(text));
    out << "</salt>\n";
    text.clear();
    out << "\t\t<hash>";
    WriteEscaped(out, EncodeHash(text));
    out << "</hash>\n";
    // Only the administrator's password expires; other users keep no expiry in the file.
    if (m_name == "admin") {
        out << "\t\t<ped>";
        WriteEscaped(out, m_ped);
        out << "</ped>\n";
    }
    const char* const kHistoryTags[4] = {"fsalt", "fhash", "ssalt", "shash"};
    const std::string* const kHistoryTexts[4] = {&m_saltHistory[0], &m_hashHistory[0],
                                                 &m_saltHistory[1], &m_hashHistory[1]};
    out << "\t\t<history>\n";
    for (int i = 0; i < 4; ++i) {
        out << "\t\t\t<" << kHistoryTags[i] << '>';
        WriteEscaped(out, *kHistoryTexts[i]);
        out << "</" << kHistoryTags[i] << ">\n";
    }
    out << "\t\t</history>\n";
    WriteXMLElements(out);
    for (const auto& group : m_groups) {
        out << "\t\t<group name='";
        WriteEscaped(out, group->GetName());
        out << "'/>\n";
    }
    out << "\t</user>\n";
}

}  // namespace nvl::permissions::edit
